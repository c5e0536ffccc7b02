#include "MonitorImediato.h"

#include "BlockSerial.h"
#include "Protocolo.h"

#include <QSocketNotifier>

#include <exception>

namespace {

constexpr int TempoLimiteEnvio = 1000;
constexpr int TempoLimiteLeitura = 100;
const QString ErroDesconhecido = QStringLiteral("Erro desconhecido");

} // namespace

TMonitorImediato::TMonitorImediato(Balanca::TBlockSerial& ADevice, TLigacoesDoMonitor ALigacoes,
                                   QObject* AParent)
    : QObject(AParent), FDevice(ADevice), FLigacoes(std::move(ALigacoes)) {
  FPartida.setSingleShot(true);
  FPartida.setInterval(0);
  connect(&FPartida, &QTimer::timeout, this, &TMonitorImediato::Escutar);
}

void TMonitorImediato::Ligar() {
  if (!Escutando() && !FPartida.isActive())
    FPartida.start();
}

void TMonitorImediato::Desligar() {
  FPartida.stop();
  if (!FNotificador)
    return;
  // It may be the very notifier whose signal runs now, and the port may be
  // closed right after: off at once, gone later.
  FNotificador->setEnabled(false);
  FNotificador->deleteLater();
  FNotificador = nullptr;
}

void TMonitorImediato::Escutar() {
  try {
    // The port open now may be one chosen before monitoring was switched
    // off: listening starts on the selected one.
    if (!FDevice.InstanceActive() || FDevice.Device() != FLigacoes.DispositivoEscolhido())
      FLigacoes.AtivarComunicacao();
    FNotificador = new QSocketNotifier(FDevice.Descritor(), QSocketNotifier::Read, this);
    connect(FNotificador, &QSocketNotifier::activated, this, &TMonitorImediato::Atender);
  } catch (const std::exception& erro) {
    PararComErro(QString::fromUtf8(erro.what()));
  } catch (...) {
    PararComErro(ErroDesconhecido);
  }
}

void TMonitorImediato::Atender() {
  try {
    // What waits now, and no more: a host that never pauses still lets the
    // window take its turn between two reads. A host that went away makes
    // this fail, which halts.
    if (FDevice.WaitingData() <= 0)
      return;
    const std::string dados = FDevice.RecvPacket(TempoLimiteLeitura);
    FLigacoes.Recebido(dados);
    for (const char byte : dados)
      if (byte == Balanca::ENQ)
        Responder();
  } catch (const std::exception& erro) {
    PararComErro(QString::fromUtf8(erro.what()));
  } catch (...) {
    PararComErro(ErroDesconhecido);
  }
}

void TMonitorImediato::Responder() {
  const std::string payload = FLigacoes.StrAEnviar();
  Enviar(Balanca::MontarQuadro(payload));
  FLigacoes.Respondido(payload);
}

bool TMonitorImediato::EnviarSeEscutando(const std::string& AQuadro) {
  if (!Escutando())
    return false;
  if (FDevice.Device() != FLigacoes.DispositivoEscolhido()) {
    // The user chose another port: the usual send opens it, and listening
    // follows it there.
    Desligar();
    return false;
  }
  Enviar(AQuadro);
  return true;
}

void TMonitorImediato::Enviar(const std::string& AQuadro) {
  FDevice.SetDeadlockTimeout(TempoLimiteEnvio);
  FDevice.SendString(AQuadro);
}

void TMonitorImediato::PararComErro(const QString& AMensagem) {
  Desligar();
  FLigacoes.PararComErro(AMensagem);
}
