#pragma once
// The request monitor that answers as a real scale does: it wakes as soon as
// bytes arrive on the port, with no polling, and answers every ENQ among them
// in the order they came, each with the reading of that moment. The port
// stays open between replies, so nothing that follows an ENQ is purged
// before it is read. Only the watch on the port is each system's own
// (VigiaDaPorta.h); the reading and answering are the same everywhere.

#include "Comportamento.h"
#include "Eventos.h"

#include <memory>
#include <string>
#include <vector>

namespace Balanca {

class TMonitorImediato : public TRespostaImediata {
public:
  TMonitorImediato(TComportamento& AComportamento, TEventos& AEventos);

  // Starts listening as soon as the event loop runs again, on the selected
  // port, which it opens when it is closed or another one is open. A failure
  // there halts, as a failed tick does.
  void Ligar() override;
  // Stops listening. The port stays open; what the host sends meanwhile
  // waits in it and is answered once listening starts again.
  void Desligar() override;
  void PortaFechada() override;
  bool Escutando() const { return FVigia != nullptr; }
  bool Ligado() const override { return Escutando() || FPartida->Ativo(); }

  // Writes AQuadro on the port being listened to, without reopening or
  // purging it: a request that came just before must still be read. False,
  // with nothing written, when not listening or when the selected port now
  // leads elsewhere; the caller then sends as it does without this mode.
  // Raises when the write fails.
  bool EnviarSeEscutando(const std::string& AQuadro) override;

private:
  void Escutar();
  void Atender();
  void Enviar(const std::string& AQuadro);
  // One ENQ's reply, through the faults in force; its event for the log.
  void Responder(std::vector<TEventoDoRegistro>& AEventos);
  void PararComErro(const std::string& AMensagem);

  TComportamento& FComportamento;
  TEventos& FEventos;
  std::unique_ptr<TTemporizador> FPartida;
  std::unique_ptr<TVigia> FVigia;
};

} // namespace Balanca
