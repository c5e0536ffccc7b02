#pragma once
// The wait for bytes on a Windows serial port, for immediate replies: it
// returns as soon as the input queue holds something, or when the time
// runs out, through an overlapped WaitCommEvent, so the port is never
// polled. The port must have been opened with FILE_FLAG_OVERLAPPED.

#include <windows.h>

namespace Balanca {

class TEsperaPorBytesWin {
public:
  // APorta: an open COM port, opened for overlapped I/O; not owned, and it
  // must outlive this object. Its event mask becomes EV_RXCHAR.
  explicit TEsperaPorBytesWin(HANDLE APorta);
  // Cancels a wait still under way.
  ~TEsperaPorBytesWin();
  TEsperaPorBytesWin(const TEsperaPorBytesWin&) = delete;
  TEsperaPorBytesWin& operator=(const TEsperaPorBytesWin&) = delete;

  // Waits up to AMilissegundos for bytes in the input queue; at once when
  // some already wait. 0 with AChegaram set when bytes wait now, and clear
  // when the time ran out; otherwise the system's error code (a port gone
  // or refusing the wait).
  DWORD Esperar(DWORD AMilissegundos, bool& AChegaram);

private:
  DWORD BytesNaFila(DWORD& AQuantos) const;
  DWORD IniciarEspera();
  DWORD TerminarEspera();

  HANDLE FPorta;
  DWORD FErroInicial = 0;
  HANDLE FEvento = nullptr;
  OVERLAPPED FEspera{};
  DWORD FEventos = 0; // written by the wait under way
  bool FEmCurso = false;
};

} // namespace Balanca
