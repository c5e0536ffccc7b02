/*
 * Finds the first whole frame in a reply that comes in pieces, keeping all bytes and the positions
 * where the payload starts and ends.
 */
#include "LeitorDeQuadro.h"

#include "Protocolo.h"

namespace Balanca::Consulta {

void TLeitorDeQuadro::Acrescentar(std::string_view APedaco) {
  const std::size_t inicio = FRecebido.size();
  FRecebido.append(APedaco);
  // Scans only the new bytes; FInicioCarga remembers an STX from an earlier chunk.
  for (std::size_t i = inicio; i < FRecebido.size() && !Completo(); ++i) {
    if (FRecebido[i] == STX)
      FInicioCarga = i + 1;
    else if (FRecebido[i] == ETX && FInicioCarga != std::string::npos)
      FFimCarga = i;
  }
}

std::string_view TLeitorDeQuadro::Carga() const {
  if (!Completo())
    return {};
  return std::string_view(FRecebido).substr(FInicioCarga, FFimCarga - FInicioCarga);
}

} // namespace Balanca::Consulta
