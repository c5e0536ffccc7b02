/*
 * Carries signalled events from a waiting thread to the window's thread. Acrescentar and Remover
 * change FVigias under FTrava and wake the thread through FAcordar; the thread builds its wait
 * anew in MontarEspera on every turn. A signalled event goes through Avisar, which posts its id
 * and sets Avisada, to Disparar, which runs the call and clears the flag.
 */
#include "VigiasWin32.h"

#include <stdexcept>

namespace {

// The lock for the scope of a block.
class TTrancado {
public:
  explicit TTrancado(CRITICAL_SECTION& ATrava) : FTrava(ATrava) { EnterCriticalSection(&FTrava); }
  ~TTrancado() { LeaveCriticalSection(&FTrava); }
  TTrancado(const TTrancado&) = delete;
  TTrancado& operator=(const TTrancado&) = delete;

private:
  CRITICAL_SECTION& FTrava;
};

} // namespace

TVigiasWin32::TVigiasWin32(const HWND& AJanela, UINT AMensagem)
    : FJanela(AJanela), FMensagem(AMensagem) {
  InitializeCriticalSection(&FTrava);
  InitializeConditionVariable(&FRefeita);
  // Auto-reset: one SetEvent ends one wait, and a wake set while the thread is busy is kept for
  // its next wait.
  FAcordar = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (FAcordar)
    FThread = CreateThread(nullptr, 0, &TVigiasWin32::Executar, this, 0, nullptr);
  // The destructor does not run when a constructor throws, so what was created is released here.
  if (!FThread) {
    if (FAcordar)
      CloseHandle(FAcordar);
    DeleteCriticalSection(&FTrava);
    throw std::runtime_error("não foi possível criar a espera por eventos");
  }
}

TVigiasWin32::~TVigiasWin32() {
  {
    TTrancado trancado(FTrava);
    FEncerrar = true;
  }
  SetEvent(FAcordar);
  WaitForSingleObject(FThread, INFINITE);
  CloseHandle(FThread);
  CloseHandle(FAcordar);
  DeleteCriticalSection(&FTrava);
}

UINT_PTR TVigiasWin32::Acrescentar(HANDLE AEvento, std::function<void()> ATratar) {
  UINT_PTR id;
  {
    TTrancado trancado(FTrava);
    if (FVigias.size() >= VigiasMaximas)
      throw std::runtime_error("eventos demais a vigiar");
    id = FProxima++;
    FVigias[id] = TVigiaDeEvento{AEvento, std::move(ATratar), false};
  }
  // The thread may be in a wait built without this event; waking it makes the next one include it.
  SetEvent(FAcordar);
  return id;
}

void TVigiasWin32::Remover(UINT_PTR AId) {
  {
    TTrancado trancado(FTrava);
    if (FVigias.erase(AId) == 0)
      return;
  }
  Refazer();
}

// Each request takes a number and waits for a wait built after it: with FPedidos at 4, this one is
// 5 and returns when FAtendidos reaches 5. The sleep releases FTrava, which MontarEspera needs to
// get there. FEncerrar also ends it, as a closing thread builds no more waits.
void TVigiasWin32::Refazer() {
  TTrancado trancado(FTrava);
  const unsigned long pedido = ++FPedidos;
  SetEvent(FAcordar);
  while (FAtendidos < pedido && !FEncerrar)
    SleepConditionVariableCS(&FRefeita, &FTrava, INFINITE);
}

void TVigiasWin32::Disparar(UINT_PTR AId) {
  std::function<void()> tratar;
  {
    TTrancado trancado(FTrava);
    const auto achada = FVigias.find(AId);
    if (achada == FVigias.end())
      return;
    tratar = achada->second.Tratar; // the watch may go while it runs
  }
  // Runs outside the lock, so the window's thread does not hold up the waiting one during a long
  // call.
  tratar();
  {
    TTrancado trancado(FTrava);
    // Looked up again, since the call may have removed its own watch and the earlier iterator
    // would be invalid.
    const auto achada = FVigias.find(AId);
    if (achada == FVigias.end())
      return;
    achada->second.Avisada = false;
  }
  SetEvent(FAcordar);
}

DWORD WINAPI TVigiasWin32::Executar(LPVOID AVigias) {
  static_cast<TVigiasWin32*>(AVigias)->Esperar();
  return 0;
}

void TVigiasWin32::Esperar() {
  HANDLE eventos[MAXIMUM_WAIT_OBJECTS];
  UINT_PTR ids[MAXIMUM_WAIT_OBJECTS];
  for (;;) {
    const std::size_t quantos = MontarEspera(eventos, ids);
    if (quantos == 0)
      return;
    const DWORD resultado =
        WaitForMultipleObjects(static_cast<DWORD>(quantos), eventos, FALSE, INFINITE);
    const DWORD indice = resultado - WAIT_OBJECT_0;
    // Index 0 is FAcordar, which only asks for a new turn. WAIT_FAILED is far above any index, so
    // it fails this test and reaches the next.
    if (indice > 0 && indice < quantos)
      Avisar(ids[indice]);
    else if (resultado == WAIT_FAILED)
      Sleep(10); // a handle closed under the wait: the next wait leaves it out
  }
}

std::size_t TVigiasWin32::MontarEspera(HANDLE* AEventos, UINT_PTR* AIds) {
  TTrancado trancado(FTrava);
  if (FEncerrar)
    return 0;
  std::size_t quantos = 0;
  AEventos[quantos] = FAcordar;
  AIds[quantos++] = 0;
  for (const auto& [id, vigia] : FVigias)
    if (!vigia.Avisada) {
      AEventos[quantos] = vigia.Evento;
      AIds[quantos++] = id;
    }
  // Recorded under the same lock that read FVigias, so a removal counted here is surely absent
  // from the new wait.
  FAtendidos = FPedidos;
  WakeAllConditionVariable(&FRefeita);
  return quantos;
}

void TVigiasWin32::Avisar(UINT_PTR AId) {
  TTrancado trancado(FTrava);
  const auto achada = FVigias.find(AId);
  if (achada == FVigias.end())
    return;
  // Not waited on again until its call has run; with the window gone no
  // call will run, and nothing is waited on in vain.
  if (FJanela)
    PostMessageW(FJanela, FMensagem, AId, 0);
  achada->second.Avisada = true;
}
