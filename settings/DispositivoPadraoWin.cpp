#include "DispositivoPadrao.h"

namespace Balanca {

// The device namespace reaches every port; the plain "COMn" stops at COM9.
std::string DispositivoPadraoDaPorta(unsigned ANumero) {
  return "\\\\.\\COM" + std::to_string(ANumero);
}

} // namespace Balanca
