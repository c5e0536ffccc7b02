#include "EsperaPorBytesWin.h"

namespace Balanca {

TEsperaPorBytesWin::TEsperaPorBytesWin(HANDLE APorta)
    : FPorta(APorta), FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  FEspera.hEvent = FEvento;
  if (!FEvento || !SetCommMask(FPorta, EV_RXCHAR))
    FErroInicial = GetLastError();
}

TEsperaPorBytesWin::~TEsperaPorBytesWin() {
  if (FEmCurso) {
    // A new mask ends the wait under way; the buffer is the system's until
    // it has ended.
    SetCommMask(FPorta, 0);
    DWORD nada = 0;
    GetOverlappedResult(FPorta, &FEspera, &nada, TRUE);
  }
  if (FEvento)
    CloseHandle(FEvento);
}

DWORD TEsperaPorBytesWin::Esperar(DWORD AMilissegundos, bool& AChegaram) {
  AChegaram = false;
  if (FErroInicial)
    return FErroInicial;
  const ULONGLONG fim = GetTickCount64() + AMilissegundos;
  for (;;) {
    // Looked at after the wait began too: bytes that came just before it
    // may never raise its event.
    DWORD quantos = 0;
    if (const DWORD erro = BytesNaFila(quantos))
      return erro;
    if (quantos > 0) {
      AChegaram = true;
      return 0;
    }
    const ULONGLONG agora = GetTickCount64();
    if (agora >= fim)
      return 0;
    if (!FEmCurso) {
      if (const DWORD erro = IniciarEspera())
        return erro;
      continue;
    }
    // A wait that outlives this call is kept for the next.
    if (WaitForSingleObject(FEvento, static_cast<DWORD>(fim - agora)) == WAIT_OBJECT_0)
      if (const DWORD erro = TerminarEspera())
        return erro;
  }
}

DWORD TEsperaPorBytesWin::BytesNaFila(DWORD& AQuantos) const {
  DWORD erros = 0;
  COMSTAT estado{};
  if (!ClearCommError(FPorta, &erros, &estado))
    return GetLastError();
  AQuantos = estado.cbInQue;
  return 0;
}

DWORD TEsperaPorBytesWin::IniciarEspera() {
  ResetEvent(FEvento);
  if (WaitCommEvent(FPorta, &FEventos, &FEspera))
    return 0; // an event already: the queue is looked at again
  if (const DWORD erro = GetLastError(); erro != ERROR_IO_PENDING)
    return erro;
  FEmCurso = true;
  return 0;
}

// An event ends the wait; what it means is read from the queue.
DWORD TEsperaPorBytesWin::TerminarEspera() {
  FEmCurso = false;
  DWORD nada = 0;
  return GetOverlappedResult(FPorta, &FEspera, &nada, FALSE) ? 0 : GetLastError();
}

} // namespace Balanca
