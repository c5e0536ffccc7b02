// How the window answers: every 500 ms by default, or at once with
// RespostaImediata=1 in [CONFIG] or the option --resposta-imediata. The
// choice is made at start, and the check box's tooltip tells which is on.

#include "MonitorImediato.h"
#include "uPrincipal.h"

#include "EventosDeTrafego.h"
#include "Portas.h"
#include "Trafego.h"

#include <QCheckBox>

using namespace Balanca;

namespace {

constexpr std::string_view ChaveRespostaImediata = "RespostaImediata";

const QString DicaPadrao =
    QStringLiteral("A porta é lida a cada 500 ms; só um ENQ sozinho recebe resposta. "
                   "Com RespostaImediata=1 em [CONFIG], cada ENQ é respondido assim que chega.");
const QString DicaImediata = QStringLiteral(
    "Resposta imediata: cada ENQ é respondido assim que chega, na ordem em que veio; "
    "os outros bytes são ignorados.");

} // namespace

void TfrmPrincipal::PrepararRespostaImediata() {
  ckbMonitorarPorta->setToolTip(DicaPadrao);
  if (FComportamento->LerIni(ChaveRespostaImediata) == "1")
    UsarRespostaImediata();
}

void TfrmPrincipal::UsarRespostaImediata() {
  if (FMonitorImediato || FComportamento->ComunicacaoLiberada())
    return;
  ckbMonitorarPorta->setToolTip(DicaImediata);
  TComportamento& comportamento = *FComportamento;
  TLigacoesDoMonitor ligacoes;
  ligacoes.AtivarComunicacao = [&comportamento] { comportamento.AtivarComunicacao(); };
  ligacoes.StrAEnviar = [&comportamento] { return comportamento.StrAEnviar(); };
  ligacoes.DispositivoEscolhido = [&comportamento] { return comportamento.DispositivoEscolhido(); };
  ligacoes.PararComErro = [&comportamento](const QString& AMensagem) {
    comportamento.PararMonitoracaoComErro(AMensagem.toStdString());
  };
  ligacoes.Recebido = [&comportamento](const std::string& ADados) {
    RegistrarNoTrafego(LinhaDeRecebidoImediato(ADados));
    if (ADados.find(ENQ) == std::string::npos)
      comportamento.ContarPedacoIgnorado();
  };
  ligacoes.Respondido = [&comportamento](const std::string& APayload) {
    RegistrarNoTrafego(LinhaDeEnviado(APayload, "pedido de peso"));
    comportamento.ContarPedidoRespondido();
  };
  FMonitorImediato = new TMonitorImediato(*comportamento.Device(), std::move(ligacoes), this);
  comportamento.UsarRespostaImediata(*FMonitorImediato);
}

void TfrmPrincipal::LiberarRespostaImediata() {
  if (!FMonitorImediato)
    return;
  // Off before it goes; gone later, since closing can happen while it
  // shows its error dialog.
  FMonitorImediato->Desligar();
  FMonitorImediato->deleteLater();
  FMonitorImediato = nullptr;
}
