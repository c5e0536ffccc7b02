// The request test and the reply frame on any chunk of bytes. Which chunks
// are requests is told by the table in tests/protocol; here, what must hold
// for every chunk: a request is a chunk of its own, never part of a longer
// one, and the same chunk every time; a frame carries its payload whole and
// is never taken for a request.

#include "Protocolo.h"
#include "Verificar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace Balanca;

namespace {

// The one request the wire knows, as a host sends it.
const std::string PedidoDoHost("\x05", 1);

// A request with anything before or after it is noise, not a request.
void VerificarQueNaoSeEstende(std::string_view APedaco) {
  for (std::size_t corte = 1; corte < APedaco.size(); ++corte) {
    const bool inicioEhPedido = EhPedidoDePeso(APedaco.substr(0, corte));
    const bool fimEhPedido = EhPedidoDePeso(APedaco.substr(corte));
    if (inicioEhPedido || fimEhPedido)
      VERIFICAR(!EhPedidoDePeso(APedaco));
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VERIFICAR(EhPedidoDePeso(PedidoDoHost));
  VERIFICAR(!EhPedidoDePeso(std::string_view()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const std::string_view pedaco(reinterpret_cast<const char*>(ADados), ATamanho);
  // Every chunk taken for a request is the host's one request.
  if (EhPedidoDePeso(pedaco))
    VERIFICAR(pedaco == PedidoDoHost);
  VerificarQueNaoSeEstende(pedaco);
  VERIFICAR(!EhPedidoDePeso(std::string(pedaco) + PedidoDoHost) || pedaco.empty());
  VERIFICAR(!EhPedidoDePeso(PedidoDoHost + std::string(pedaco)) || pedaco.empty());

  const std::string quadro = MontarQuadro(pedaco);
  VERIFICAR(quadro.size() == ATamanho + 2);
  VERIFICAR(quadro.front() == STX && quadro.back() == ETX);
  VERIFICAR(std::string_view(quadro).substr(1, ATamanho) == pedaco);
  VERIFICAR(!EhPedidoDePeso(quadro));
  return 0;
}
