#include "AvisoDeBytesWin.h"

namespace Balanca {

namespace {

// How long the end of a wait is waited for. Windows ends it as the mask
// changes, Wine within a few milliseconds; past this the wait is left to the
// system rather than the window kept hanging for good.
constexpr DWORD LimiteDoFimDaEspera = 60000;

} // namespace

TAvisoDeBytesWin::TAvisoDeBytesWin(HANDLE APorta)
    : FPorta(APorta), FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      FEspera(std::make_unique<TEspera>()) {
  FEspera->Sobreposto.hEvent = FEvento;
  if (!FEvento || !SetCommMask(FPorta, EV_RXCHAR))
    FErroInicial = GetLastError();
}

TAvisoDeBytesWin::~TAvisoDeBytesWin() {
  if (FEmCurso) {
    // A new mask ends the wait under way. Not CancelIoEx: under Wine a
    // cancelled WaitCommEvent never completes, and the close would hang.
    ResetEvent(FEvento);
    SetCommMask(FPorta, 0);
    const ULONGLONG fim = GetTickCount64() + LimiteDoFimDaEspera;
    while (!EsperaTerminou() && GetTickCount64() < fim)
      WaitForSingleObject(FEvento, 100);
    if (!EsperaTerminou()) {
      // Still the system's: its buffer and event are left to it.
      FEspera.release();
      return;
    }
  }
  if (FEvento)
    CloseHandle(FEvento);
}

DWORD TAvisoDeBytesWin::Rearmar() {
  if (FErroInicial)
    return FErroInicial;
  // Reset first, looked at after: an end or an arrival from now on sets it
  // again, and none is lost in between.
  ResetEvent(FEvento);
  if (FEmCurso && EsperaTerminou())
    if (const DWORD erro = ColherEsperaTerminada())
      return erro;
  if (!FEmCurso)
    if (const DWORD erro = IniciarEspera())
      return erro;
  DWORD quantos = 0;
  if (const DWORD erro = BytesNaFila(quantos))
    return erro;
  if (quantos > 0)
    SetEvent(FEvento);
  return 0;
}

DWORD TAvisoDeBytesWin::IniciarEspera() {
  if (WaitCommEvent(FPorta, &FEspera->Eventos, &FEspera->Sobreposto)) {
    // An event already: whoever watches looks at the queue, and the next
    // Rearmar begins a wait anew.
    SetEvent(FEvento);
    return 0;
  }
  if (const DWORD erro = GetLastError(); erro != ERROR_IO_PENDING)
    return erro;
  FEmCurso = true;
  return 0;
}

// What the wait ended with. An arrival says nothing the queue does not
// tell; an error (a port gone, a wait the system aborted) is the caller's.
DWORD TAvisoDeBytesWin::ColherEsperaTerminada() {
  FEmCurso = false;
  DWORD nada = 0;
  return GetOverlappedResult(FPorta, &FEspera->Sobreposto, &nada, FALSE) ? 0 : GetLastError();
}

DWORD TAvisoDeBytesWin::BytesNaFila(DWORD& AQuantos) const {
  DWORD erros = 0;
  COMSTAT estado{};
  if (!ClearCommError(FPorta, &erros, &estado))
    return GetLastError();
  AQuantos = estado.cbInQue;
  return 0;
}

bool TAvisoDeBytesWin::EsperaTerminou() const {
  return HasOverlappedIoCompleted(&FEspera->Sobreposto);
}

} // namespace Balanca
