#pragma once
// The request monitor that answers as a real scale does: it wakes as soon as
// bytes arrive on the port, with no polling, and answers every ENQ among them
// in the order they came, each with the reading of that moment. The port
// stays open between replies, so nothing that follows an ENQ is purged
// before it is read.

#include "Janela.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

class QSocketNotifier;

namespace Balanca {
class TBlockSerial;
}

// What the monitor takes from the window: its port, its reading and its
// way of halting.
struct TLigacoesDoMonitor {
  // Opens the selected port afresh; raises on failure.
  std::function<void()> AtivarComunicacao;
  // The payload the current reading gives now.
  std::function<std::string()> StrAEnviar;
  // The device the selected port leads to now.
  std::function<std::string()> DispositivoEscolhido;
  // Halts monitoring with the monitor's error dialog; lets the port go.
  std::function<void(const QString&)> PararComErro;
  // A chunk was read from the port; then, for each ENQ in it, a reply went.
  std::function<void(const std::string& ADados)> Recebido;
  std::function<void(const std::string& APayload)> Respondido;
};

class TMonitorImediato : public QObject, public Balanca::TRespostaImediata {
public:
  TMonitorImediato(Balanca::TBlockSerial& ADevice, TLigacoesDoMonitor ALigacoes, QObject* AParent);

  // Starts listening as soon as the event loop runs again, on the selected
  // port, which it opens when it is closed or another one is open. A failure
  // there halts, as a failed tick does.
  void Ligar() override;
  // Stops listening. The port stays open; what the host sends meanwhile
  // waits in it and is answered once listening starts again.
  void Desligar() override;
  bool Escutando() const { return FNotificador != nullptr; }
  // Listening, or about to: on and not halted.
  bool Ligado() const override { return Escutando() || FPartida.isActive(); }

  // Writes AQuadro on the port being listened to, without reopening or
  // purging it: a request that came just before must still be read. False,
  // with nothing written, when not listening or when the selected port now
  // leads elsewhere; the caller then sends as it does without this mode.
  // Raises when the write fails.
  bool EnviarSeEscutando(const std::string& AQuadro) override;

private:
  void Escutar();
  void Atender();
  void Responder();
  void Enviar(const std::string& AQuadro);
  void PararComErro(const QString& AMensagem);

  Balanca::TBlockSerial& FDevice;
  TLigacoesDoMonitor FLigacoes;
  QTimer FPartida;
  QSocketNotifier* FNotificador = nullptr;
};
