// The request test and the reply frame on any chunk of bytes.

#include "Protocolo.h"
#include "Verificar.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace Balanca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const std::string_view pedaco(reinterpret_cast<const char*>(ADados), ATamanho);
  VERIFICAR(EhPedidoDePeso(pedaco) == (ATamanho == 1 && ADados[0] == 0x05));

  const std::string quadro = MontarQuadro(pedaco);
  VERIFICAR(quadro.size() == ATamanho + 2);
  VERIFICAR(quadro.front() == STX && quadro.back() == ETX);
  VERIFICAR(std::string_view(quadro).substr(1, ATamanho) == pedaco);
  VERIFICAR(!EhPedidoDePeso(quadro));
  return 0;
}
