/*
 * Runs the core's timers and event watches on a window's message queue. A timer object holds only
 * an id: its state lives in FTimers, where Disparar finds it again when WM_TIMER arrives. FJanela
 * refers to a handle kept elsewhere, so timers can be created before the window, but Iniciar takes
 * effect only once it exists. Timer and watch objects keep references into TEventosWin32 and must
 * be destroyed before it.
 */
#include "EventosWin32.h"

#include <stdexcept>

class TTemporizadorWin32 : public Balanca::TTemporizador {
public:
  TTemporizadorWin32(TEventosWin32& AEventos, UINT_PTR AId) : FEventos(AEventos), FId(AId) {}
  ~TTemporizadorWin32() override {
    // The system timer is stopped while the entry still exists, as Parar looks it up with at(),
    // which throws for an unknown id.
    Parar();
    FEventos.FTimers.erase(FId);
  }
  void Iniciar() override {
    TEventosWin32::TTimer& timer = FEventos.FTimers.at(FId);
    if (timer.Ativo || !FEventos.FJanela)
      return;
    // Ativo follows SetTimer's success, so after a failure Iniciar can be tried again.
    if (SetTimer(FEventos.FJanela, FId, timer.Intervalo, nullptr))
      timer.Ativo = true;
  }
  void Parar() override {
    TEventosWin32::TTimer& timer = FEventos.FTimers.at(FId);
    if (timer.Ativo && FEventos.FJanela)
      KillTimer(FEventos.FJanela, FId);
    timer.Ativo = false;
  }
  bool Ativo() const override { return FEventos.FTimers.at(FId).Ativo; }

private:
  TEventosWin32& FEventos;
  UINT_PTR FId;
};

std::unique_ptr<Balanca::TTemporizador>
TEventosWin32::CriarTemporizador(std::string_view, int AIntervaloMs, bool AUmaVez,
                                 std::function<void()> ATratar) {
  const UINT_PTR id = FProximo++;
  FTimers[id] = TTimer{static_cast<UINT>(AIntervaloMs), AUmaVez, false, std::move(ATratar)};
  return std::make_unique<TTemporizadorWin32>(*this, id);
}

std::unique_ptr<Balanca::TVigia> TEventosWin32::Vigiar(int, bool, std::function<void()>) {
  throw std::logic_error("não há descritores a vigiar no Windows");
}

namespace {

class TVigiaDeEventoWin32 : public Balanca::TVigia {
public:
  TVigiaDeEventoWin32(TVigiasWin32& AVigias, UINT_PTR AId) : FVigias(AVigias), FId(AId) {}
  ~TVigiaDeEventoWin32() override { FVigias.Remover(FId); }

private:
  TVigiasWin32& FVigias;
  UINT_PTR FId;
};

} // namespace

std::unique_ptr<Balanca::TVigia> TEventosWin32::VigiarEvento(void* AEvento,
                                                             std::function<void()> ATratar) {
  const UINT_PTR id = FVigias.Acrescentar(static_cast<HANDLE>(AEvento), std::move(ATratar));
  return std::make_unique<TVigiaDeEventoWin32>(FVigias, id);
}

void TEventosWin32::Disparar(UINT_PTR AId) {
  const auto achado = FTimers.find(AId);
  // KillTimer does not remove a WM_TIMER already queued: one that arrives after Parar or after the
  // timer's destruction ends here.
  if (achado == FTimers.end() || !achado->second.Ativo)
    return;
  // SetTimer repeats by itself, so a one-shot timer is killed here, before its call, which may
  // then start it again.
  if (achado->second.UmaVez) {
    KillTimer(FJanela, AId);
    achado->second.Ativo = false;
  }
  const std::function<void()> tratar = achado->second.Tratar; // it may go while it runs
  tratar();
}

void TEventosWin32::ProcessarPendentes() {
  MSG mensagem;
  while (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE)) {
    if (mensagem.message == WM_QUIT) {
      // For the main loop, which ends the program.
      PostQuitMessage(static_cast<int>(mensagem.wParam));
      return;
    }
    // IsDialogMessageW handles keys such as Tab and dispatches what it takes, so a message must
    // not be dispatched again after it returns true.
    if (!FJanela || !IsDialogMessageW(FJanela, &mensagem)) {
      TranslateMessage(&mensagem);
      DispatchMessageW(&mensagem);
    }
  }
}
