/*
 * Builds the whole COMMTIMEOUTS from zero on each call, so no earlier limit survives and the
 * per-byte multipliers add nothing.
 */
#include "LimitesDaPorta.h"

#include <windows.h>

namespace Balanca {

bool DefinirLimitesDaPorta(void* AHandle, unsigned long ALeituraMs, unsigned long AEscritaMs) {
  COMMTIMEOUTS limites{};
  if (ALeituraMs == 0)
    limites.ReadIntervalTimeout = MAXDWORD;
  else
    limites.ReadTotalTimeoutConstant = ALeituraMs;
  limites.WriteTotalTimeoutConstant = AEscritaMs;
  return SetCommTimeouts(static_cast<HANDLE>(AHandle), &limites) != 0;
}

} // namespace Balanca
