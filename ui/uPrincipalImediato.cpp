// How the window answers: every 500 ms by default, or at once with
// RespostaImediata=1 in [CONFIG] or the option --resposta-imediata. The
// choice is made at start, and the check box's tooltip tells which is on.

#include "MonitorImediato.h"
#include "uPrincipal.h"

#include "EventosDeTrafego.h"
#include "Portas.h"
#include "Trafego.h"

#include <QCheckBox>
#include <QTimer>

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
  if (LerIni(ChaveRespostaImediata) == "1")
    UsarRespostaImediata();
}

void TfrmPrincipal::UsarRespostaImediata() {
  if (FMonitorImediato)
    return;
  ckbMonitorarPorta->setToolTip(DicaImediata);
  TLigacoesDoMonitor ligacoes;
  ligacoes.AtivarComunicacao = [this] { AtivarComunicacao(); };
  ligacoes.StrAEnviar = [this] { return CalcularStrAEnviar(LeituraAtual(), FFormato); };
  ligacoes.DispositivoEscolhido = [this] {
    return CaminhoDaPorta(FArquivoIni, PortaSelecionada());
  };
  ligacoes.PararComErro = [this](const QString& AMensagem) { PararMonitoracaoComErro(AMensagem); };
  ligacoes.Recebido = [this](const std::string& ADados) {
    RegistrarNoTrafego(LinhaDeRecebidoImediato(ADados));
    if (ADados.find(ENQ) == std::string::npos)
      ++FPedacosIgnorados;
  };
  ligacoes.Respondido = [this](const std::string& APayload) {
    RegistrarNoTrafego(LinhaDeEnviado(APayload, "pedido de peso"));
    ++FPedidosRespondidos;
  };
  FMonitorImediato = new TMonitorImediato(*FDevice, std::move(ligacoes), this);
  RegistrarNoTrafego("resposta imediata: cada ENQ é respondido assim que chega");
  // A tick already under way gives way to the new monitor.
  FTimer->stop();
  LigarMonitoracaoSeMarcada();
}

void TfrmPrincipal::LiberarRespostaImediata() {
  if (!FMonitorImediato)
    return;
  // Off before the port closes; gone later, since closing can happen while
  // it shows its error dialog.
  FMonitorImediato->Desligar();
  FMonitorImediato->deleteLater();
  FMonitorImediato = nullptr;
}
