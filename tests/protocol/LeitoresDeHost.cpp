/*
 * Turns what the simulated ACBr reader answers into a named state with numbers, so tests can
 * compare weights and statuses directly. The priced frame takes its weight by the same route and
 * then adds total and price from fixed positions.
 */
#include "LeitoresDeHost.h"

#include <string>

namespace Balanca::Testes {

namespace {

TLidoPeloHost Ilegivel() {
  return {"ilegivel"};
}

bool SoDigitos(std::string_view ATexto) {
  return !ATexto.empty() && ATexto.find_first_not_of("0123456789") == std::string_view::npos;
}

unsigned char Byte(std::string_view AQuadro, std::size_t APosicao) {
  return static_cast<unsigned char>(AQuadro[APosicao]);
}

} // namespace

TLidoPeloHost LerComoAcbr(TModeloAcbr AModelo, std::string_view AQuadro) {
  // A new reader for each frame means a divisor of 100 set by one frame never reaches the next.
  const std::string lido = TLeitorAcbr(AModelo).Interpretar(AQuadro);
  if (lido == "-1")
    return {"instavel"};
  if (lido == "-2")
    return {"negativo"};
  if (lido == "-10")
    return {"sobrepeso"};
  if (lido == "-9")
    return Ilegivel();
  return {"peso", std::stod(lido)};
}

TLidoPeloHost LerQuadroPrixA(std::string_view AQuadro) {
  // The exact length makes every fixed offset below valid.
  if (AQuadro.size() != 23)
    return Ilegivel();
  TLidoPeloHost lido = LerComoAcbr(TModeloAcbr::Toledo, AQuadro);
  const std::string_view total = AQuadro.substr(9, 6), preco = AQuadro.substr(15, 6);
  if (SoDigitos(total) && SoDigitos(preco)) {
    // The bit is worth 1000000 cents: total digits 000000 with it set read as 10000.00.
    const double setimo = (Byte(AQuadro, 8) & 0x01) ? 1000000 : 0;
    lido.Total = (setimo + std::stod(std::string(total))) / 100;
    lido.PrecoPorKg = std::stod(std::string(preco)) / 100;
  }
  return lido;
}

} // namespace Balanca::Testes
