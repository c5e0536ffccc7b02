#pragma once
// The core's timers on the window's own SetTimer: WM_TIMER comes back to
// the window, which hands it here. Event objects (the serial port's, the
// control channel's) are watched by TVigiasWin32, whose message comes back
// the same way. Windows has no descriptors to watch.

#include "Eventos.h"
#include "VigiasWin32.h"

#include <map>
#include <memory>

#include <windows.h>

class TEventosWin32 : public Balanca::TEventos {
public:
  // AJanela: where the window keeps its handle, null until it is created.
  explicit TEventosWin32(const HWND& AJanela) : FJanela(AJanela), FVigias(AJanela, MensagemDeEvento) {}

  // What TVigiasWin32 posts the window when an event is signalled.
  static constexpr UINT MensagemDeEvento = WM_APP + 1;

  std::unique_ptr<Balanca::TTemporizador> CriarTemporizador(std::string_view ANome,
                                                            int AIntervaloMs, bool AUmaVez,
                                                            std::function<void()> ATratar) override;
  std::unique_ptr<Balanca::TVigia> Vigiar(int ADescritor, bool AEscrita,
                                          std::function<void()> ATratar) override;
  std::unique_ptr<Balanca::TVigia> VigiarEvento(void* AEvento,
                                                std::function<void()> ATratar) override;
  void ProcessarPendentes() override;

  // The window's WM_TIMER with id AId.
  void Disparar(UINT_PTR AId);
  // The window's MensagemDeEvento with wParam AId.
  void DispararVigia(UINT_PTR AId) { FVigias.Disparar(AId); }

  struct TTimer {
    UINT Intervalo = 0;
    bool UmaVez = false;
    bool Ativo = false;
    std::function<void()> Tratar;
  };

private:
  friend class TTemporizadorWin32;
  const HWND& FJanela;
  std::map<UINT_PTR, TTimer> FTimers;
  UINT_PTR FProximo = 1;
  TVigiasWin32 FVigias;
};
