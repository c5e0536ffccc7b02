#pragma once
// Watches on Windows event objects for the window's thread. A thread of
// their own waits on the events and posts the window a message for each one
// signalled; the window runs its call. The calls then go on while a modal
// loop runs (a message box, the dropped port list, a window being dragged),
// as the timers' WM_TIMER does: a host's request is never kept waiting on
// the user.
//
// A signalled event is not waited on again until its call has run, so an
// event its call leaves signalled calls again at once, as a readable
// descriptor does on Linux.

#include <functional>
#include <map>

#include <windows.h>

class TVigiasWin32 {
public:
  // AJanela: where the window keeps its handle, null until it is created.
  // AMensagem: the message posted to it, with the watch's id in wParam.
  TVigiasWin32(const HWND& AJanela, UINT AMensagem);
  ~TVigiasWin32();
  TVigiasWin32(const TVigiasWin32&) = delete;
  TVigiasWin32& operator=(const TVigiasWin32&) = delete;

  // One wait holds this many events besides the thread's own.
  static constexpr std::size_t VigiasMaximas = MAXIMUM_WAIT_OBJECTS - 1;

  // The id the message will carry. Throws std::runtime_error beyond
  // VigiasMaximas.
  UINT_PTR Acrescentar(HANDLE AEvento, std::function<void()> ATratar);
  // Returns once the thread waits on the event no more: its owner may close
  // it right after.
  void Remover(UINT_PTR AId);
  // The window's message for AId.
  void Disparar(UINT_PTR AId);

private:
  struct TVigiaDeEvento {
    HANDLE Evento = nullptr;
    std::function<void()> Tratar;
    bool Avisada = false; // posted, its call not yet run
  };

  static DWORD WINAPI Executar(LPVOID AVigias);
  void Esperar();
  // The events to wait on now, the thread's own first.
  std::size_t MontarEspera(HANDLE* AEventos, UINT_PTR* AIds);
  void Avisar(UINT_PTR AId);
  // Wakes the thread and waits until it has built its wait anew.
  void Refazer();

  const HWND& FJanela;
  const UINT FMensagem;
  CRITICAL_SECTION FTrava;
  CONDITION_VARIABLE FRefeita;
  HANDLE FAcordar = nullptr;
  HANDLE FThread = nullptr;
  bool FEncerrar = false;
  unsigned long FPedidos = 0; // wakes asked for
  unsigned long FAtendidos = 0; // wakes the thread has built its wait after
  std::map<UINT_PTR, TVigiaDeEvento> FVigias;
  UINT_PTR FProxima = 1;
};
