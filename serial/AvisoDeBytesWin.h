#pragma once
// Word that bytes wait on a Windows serial port, for immediate replies: an
// event object, signalled while the input queue holds bytes, for a watch on
// the window's thread (TEventos::VigiarEvento). An overlapped
// WaitCommEvent(EV_RXCHAR) stays under way on the port, so nothing polls
// it. The port must be opened for overlapped I/O, as TBlockSerial opens it.

#include <memory>

#include <windows.h>

namespace Balanca {

class TAvisoDeBytesWin {
public:
  // APorta: an open port, not owned; it must stay open until this object is
  // gone. Its event mask becomes EV_RXCHAR. Nothing is waited for until
  // Rearmar.
  explicit TAvisoDeBytesWin(HANDLE APorta);
  // Ends the wait under way, and returns once the system is done with it.
  ~TAvisoDeBytesWin();
  TAvisoDeBytesWin(const TAvisoDeBytesWin&) = delete;
  TAvisoDeBytesWin& operator=(const TAvisoDeBytesWin&) = delete;

  // Signalled while bytes wait, once Rearmar has run; a manual-reset event,
  // which only Rearmar resets.
  HANDLE Evento() const { return FEvento; }

  // Makes the event tell anew: a wait that ended is begun again, and the
  // event is left signalled when bytes wait already (those that came just
  // before a wait began may never end it). Call it first, and after each
  // time the bytes waiting were taken. 0, or the system's error code: a
  // port gone, or one that refuses the wait.
  DWORD Rearmar();

private:
  // The wait's buffers are the system's while it is under way: on the heap,
  // so that a wait that never ends can be left to it.
  struct TEspera {
    OVERLAPPED Sobreposto{};
    DWORD Eventos = 0;
  };

  DWORD IniciarEspera();
  DWORD ColherEsperaTerminada();
  DWORD BytesNaFila(DWORD& AQuantos) const;
  bool EsperaTerminou() const;

  HANDLE FPorta;
  HANDLE FEvento = nullptr;
  DWORD FErroInicial = 0;
  std::unique_ptr<TEspera> FEspera;
  bool FEmCurso = false;
};

} // namespace Balanca
