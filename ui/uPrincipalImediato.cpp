// How the window answers: every 500 ms by default, or at once with
// RespostaImediata=1 in [CONFIG]. The choice is read once, at start, and
// the check box's tooltip tells which one is on.

#include "MonitorImediato.h"
#include "uPrincipal.h"

#include "Portas.h"

#include <QCheckBox>

using namespace Balanca;

namespace {

constexpr std::string_view ChaveRespostaImediata = "RespostaImediata";

const QString DicaPadrao = QStringLiteral(
    "A porta é lida a cada 500 ms; só um ENQ sozinho recebe resposta. "
    "Com RespostaImediata=1 em [CONFIG], cada ENQ é respondido assim que chega.");
const QString DicaImediata = QStringLiteral(
    "Resposta imediata: cada ENQ é respondido assim que chega, na ordem em que veio; "
    "os outros bytes são ignorados.");

} // namespace

void TfrmPrincipal::PrepararRespostaImediata() {
  const bool imediata = LerIni(ChaveRespostaImediata) == "1";
  ckbMonitorarPorta->setToolTip(imediata ? DicaImediata : DicaPadrao);
  if (!imediata)
    return;
  TLigacoesDoMonitor ligacoes;
  ligacoes.AtivarComunicacao = [this] { AtivarComunicacao(); };
  ligacoes.StrAEnviar = [this] { return CalcularStrAEnviar(LeituraAtual(), FFormato); };
  ligacoes.DispositivoEscolhido = [this] {
    return CaminhoDaPorta(FArquivoIni.toStdString(), PortaSelecionada());
  };
  ligacoes.PararComErro = [this](const QString& AMensagem) { PararMonitoracaoComErro(AMensagem); };
  FMonitorImediato = new TMonitorImediato(*FDevice, std::move(ligacoes), this);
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
