/*
 * Closes the tool after a scenario: the player's end notice starts a timer, whose checks wait
 * until the behaviour has no replies left to send, then stop it and call the closing function.
 */
#include "FimComCenario.h"

#include "Registro.h"

namespace Balanca::Controle {

namespace {

// Often enough that the end follows the last reply closely; a check is a
// few comparisons.
constexpr int IntervaloDaVerificacaoMs = 20;

} // namespace

TFimComCenario::TFimComCenario(TComportamento& AComportamento, TComandosDeControle& AComandos,
                               TEventos& AEventos, std::function<void()> AEncerrar)
    : FComportamento(AComportamento), FComandos(AComandos), FEncerrar(std::move(AEncerrar)) {
  FVerificar = AEventos.CriarTemporizador("FFimComCenario", IntervaloDaVerificacaoMs, false,
                                          [this] { EncerrarSeNadaFalta(); });
  FComandos.AoTerminarCenario([this] { FVerificar->Iniciar(); });
}

TFimComCenario::~TFimComCenario() {
  // The notice captures this object, so it must not outlive it.
  FComandos.AoTerminarCenario(nullptr);
}

void TFimComCenario::EncerrarSeNadaFalta() {
  if (FComportamento.RespostasPorSair() || !FEncerrar)
    return;
  FVerificar->Parar();
  RegistrarNoTrafego("cenario terminado e respostas enviadas: a balança encerra "
                     "(--terminar-com-cenario)");
  // Moved out and emptied before the call, so a later check finds nothing to run, and the function
  // stays alive even if closing destroys this object.
  const std::function<void()> encerrar = std::move(FEncerrar);
  FEncerrar = nullptr;
  encerrar();
}

} // namespace Balanca::Controle
