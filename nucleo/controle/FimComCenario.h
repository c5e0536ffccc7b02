#pragma once
// --terminar-com-cenario: a one-shot run for a CI job, which starts the
// scale beside its host and waits for it. Once the scenario has run its
// last step, the tool ends as soon as the replies due have gone out: those
// a fault delays and frames waiting for room on the line (a host that
// never reads is given up at the send limit, and then nothing is due).

#include "Comandos.h"
#include "Comportamento.h"
#include "Eventos.h"

#include <functional>
#include <memory>

namespace Balanca::Controle {

class TFimComCenario {
public:
  // AEncerrar closes the tool as a signal would; it runs once.
  TFimComCenario(TComportamento& AComportamento, TComandosDeControle& AComandos, TEventos& AEventos,
                 std::function<void()> AEncerrar);
  ~TFimComCenario();
  TFimComCenario(const TFimComCenario&) = delete;
  TFimComCenario& operator=(const TFimComCenario&) = delete;

private:
  void EncerrarSeNadaFalta();

  TComportamento& FComportamento;
  TComandosDeControle& FComandos;
  std::function<void()> FEncerrar;
  // Looks again while replies are due: the last step runs before the reply
  // to its request is even made.
  std::unique_ptr<TTemporizador> FVerificar;
};

} // namespace Balanca::Controle
