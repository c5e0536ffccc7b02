/*
 * Shifts the port number to a zero-based device: 1 gives /dev/ttyS0.
 */
#include "DispositivoPadrao.h"

namespace Balanca {

std::string DispositivoPadraoDaPorta(unsigned ANumero) {
  return "/dev/ttyS" + std::to_string(ANumero - 1);
}

} // namespace Balanca
