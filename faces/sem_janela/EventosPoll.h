#pragma once
// The core's events with no toolkit at all: one poll() loop over the
// watched descriptors, waking for the nearest timer.

#include "Eventos.h"

#include <memory>

namespace Balanca {

class TEventosPoll : public TEventos {
public:
  TEventosPoll();
  ~TEventosPoll() override;

  std::unique_ptr<TTemporizador> CriarTemporizador(std::string_view ANome, int AIntervaloMs,
                                                   bool AUmaVez,
                                                   std::function<void()> ATratar) override;
  std::unique_ptr<TVigia> Vigiar(int ADescritor, bool AEscrita,
                                 std::function<void()> ATratar) override;
  void ProcessarPendentes() override;

  // Runs the loop until Sair is called; the status given there.
  int Executar();
  void Sair(int AStatus);

  struct TEstado;

private:
  // One turn: waits at most AEsperaMaximaMs (-1: until something happens),
  // then runs what is due.
  void Rodar(int AEsperaMaximaMs);

  std::shared_ptr<TEstado> FEstado;
};

} // namespace Balanca
