// The window's behaviour: each handler names what the scale does, and the
// logic it calls lives in protocol/, serial/ and settings/.

#include "uPrincipal.h"

#include "Dialogos.h"
#include "Erros.h"
#include "EventosDeTrafego.h"
#include "Ini.h"
#include "LeituraAtual.h"
#include "MonitorImediato.h"
#include "Portas.h"
#include "Trafego.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace Balanca;

namespace {

constexpr int IntervaloMonitoracao = 500;
constexpr int TempoLimiteEnvio = 1000;
constexpr int TempoLimiteLeitura = 100;
const QString ErroDesconhecido = QStringLiteral("Erro desconhecido");

QString ParaQString(std::string_view ATexto) {
  return QString::fromUtf8(ATexto.data(), qsizetype(ATexto.size()));
}

TFormatoNumero FormatoDoUsuario() {
  const QLocale local = QLocale::system();
  return {local.decimalPoint().toStdString(), local.groupSeparator().toStdString()};
}

} // namespace

TfrmPrincipal::TfrmPrincipal(const std::string& AArquivoIni, QWidget* AParent)
    : QWidget(AParent), FArquivoIni(AArquivoIni.empty() ? ArquivoIni() : AArquivoIni),
      FFormato(FormatoDoUsuario()) {
  CriarControles();
  LigarEventos();
  FormCreate();
}

TfrmPrincipal::~TfrmPrincipal() {
  LiberarComunicacao();
}

template <typename TAcao> void TfrmPrincipal::Executar(TAcao AAcao) {
  try {
    AAcao();
  } catch (const std::exception& erro) {
    RegistrarErro(QString::fromUtf8(erro.what()), true);
    MostrarErroPadrao(this, QString::fromUtf8(erro.what()));
  } catch (...) {
    RegistrarErro(ErroDesconhecido, true);
    MostrarErroPadrao(this, ErroDesconhecido);
  }
}

void TfrmPrincipal::RegistrarErro(const QString& AMensagem, bool ANaJanela) {
  FUltimoErro = AMensagem;
  FUltimoErroEm = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  RegistrarNoTrafego(LinhaDeErro(AMensagem.toStdString(), ANaJanela));
}

void TfrmPrincipal::MarcarMonitoracao() {
  ckbMonitorarPorta->setChecked(true);
  Executar([this] { ckbMonitorarPortaClick(); });
}

void TfrmPrincipal::LigarEventos() {
  const auto ligar = [this](QPushButton* ABotao, void (TfrmPrincipal::*AManipulador)()) {
    connect(ABotao, &QPushButton::clicked, this,
            [this, AManipulador] { Executar([this, AManipulador] { (this->*AManipulador)(); }); });
  };
  ligar(btnPesoGerar, &TfrmPrincipal::btnPesoGerarClick);
  ligar(btnPesoEnviar, &TfrmPrincipal::btnPesoEnviarClick);
  ligar(btnSimularSobrepeso, &TfrmPrincipal::btnSimularSobrepesoClick);
  ligar(btnSimularPesoInstavel, &TfrmPrincipal::btnSimularPesoInstavelClick);
  ligar(btnSimularPesoNegativo, &TfrmPrincipal::btnSimularPesoNegativoClick);
  connect(ckbMonitorarPorta, &QCheckBox::clicked, this,
          [this] { Executar([this] { ckbMonitorarPortaClick(); }); });
  connect(cbxPortaComunicacao, &QComboBox::currentIndexChanged, this,
          [this] { Executar([this] { cbxPortaComunicacaoChange(); }); });
  cbxPortaComunicacao->installEventFilter(this);
}

// --- Program start and end -------------------------------------------------

void TfrmPrincipal::FormCreate() {
  RestaurarPorta();
  PrepararComunicacao();
  AtualizarDicasDasPortas();
}

void TfrmPrincipal::closeEvent(QCloseEvent* AEvento) {
  if (!FFechado) {
    FFechado = true;
    FormClose();
  }
  AEvento->accept();
}

void TfrmPrincipal::FecharPorSinal() {
  FFechandoPorSinal = true;
  close();
  // Leaves every event loop, a dialog's own included.
  QCoreApplication::exit(0);
}

void TfrmPrincipal::FormClose() {
  // A save that fails is shown, and the timer and the port are released all
  // the same: a window that refuses to close would keep the port locked.
  if (FFechandoPorSinal)
    SalvarPortaSemDialogo();
  else
    Executar([this] { SalvarPorta(); });
  LiberarComunicacao();
}

// --- Buttons ---------------------------------------------------------------

void TfrmPrincipal::btnPesoGerarClick() {
  DefinirLeitura(GerarPeso(FFormato));
}

void TfrmPrincipal::btnPesoEnviarClick() {
  EnviarResposta(CalcularStrAEnviar(LeituraAtual(), FFormato), "Enviar peso");
}

void TfrmPrincipal::btnSimularSobrepesoClick() {
  Simular(CodigoSobrepeso);
}
void TfrmPrincipal::btnSimularPesoInstavelClick() {
  Simular(CodigoPesoInstavel);
}
void TfrmPrincipal::btnSimularPesoNegativoClick() {
  Simular(CodigoPesoNegativo);
}

void TfrmPrincipal::Simular(std::string_view ACodigo) {
  // Sent first: when the send fails, the reading keeps its old value.
  EnviarResposta(ACodigo, "simulação");
  DefinirLeitura(ACodigo);
}

void TfrmPrincipal::cbxPortaComunicacaoChange() {
  // The port held so far is no longer the chosen one: let it go, so that the
  // next tick or send opens the new choice instead of the old line.
  FecharPorta();
}

// --- Request monitor -------------------------------------------------------

void TfrmPrincipal::ckbMonitorarPortaClick() {
  if (ckbMonitorarPorta->isChecked() && PortaSelecionada().empty()) {
    ckbMonitorarPorta->setChecked(false);
    throw EFilerError("Antes de ativar a monitoração informe a porta de comunicação");
  }
  if (ckbMonitorarPorta->isChecked())
    LigarMonitoracaoSeMarcada();
  else if (FTimer)
    FTimer->stop();
  if (!ckbMonitorarPorta->isChecked() && FMonitorImediato)
    FMonitorImediato->Desligar();
}

void TfrmPrincipal::LerSerial() {
  if (ComunicacaoLiberada())
    return;
  try {
    if (!FDevice->InstanceActive())
      AtivarComunicacao();
    if (FDevice->WaitingData() > 0) {
      const std::string dados = FDevice->RecvPacket(TempoLimiteLeitura);
      RegistrarNoTrafego(LinhaDeRecebido(dados));
      if (EhPedidoDePeso(dados)) {
        EnviarResposta(CalcularStrAEnviar(LeituraAtual(), FFormato), "pedido de peso");
        ++FPedidosRespondidos;
      } else {
        ++FPedacosIgnorados;
      }
    }
    LigarMonitoracaoSeMarcada();
    QCoreApplication::processEvents();
  } catch (const std::exception& erro) {
    PararMonitoracaoComErro(QString::fromUtf8(erro.what()));
  } catch (...) {
    PararMonitoracaoComErro(ErroDesconhecido);
  }
}

void TfrmPrincipal::PararMonitoracaoComErro(const QString& AMensagem) {
  PararMonitoracao();
  RegistrarErro(AMensagem, true);
  MostrarErroDoMonitor(this, AMensagem);
}

void TfrmPrincipal::PararMonitoracao() {
  if (FMonitorImediato)
    FMonitorImediato->Desligar();
  if (FTimer)
    FTimer->stop();
  // A port that failed is let go, so that the next tick opens it afresh:
  // after a host vanished, its dead descriptor would otherwise fail every
  // tick, and a device back at that name could never be reached.
  FecharPorta();
}

void TfrmPrincipal::FecharPorta() {
  if (FDevice)
    FDevice->CloseSocket();
  if (!FDispositivoAberto.empty())
    RegistrarNoTrafego(LinhaDePortaFechada(FDispositivoAberto));
  FDispositivoAberto.clear();
}

// After the close has let the timer and the port go, a tick or a click still
// on its way must find nothing to use.
bool TfrmPrincipal::ComunicacaoLiberada() const {
  return !FDevice || !FTimer;
}

void TfrmPrincipal::LigarMonitoracaoSeMarcada() {
  if (FMonitorImediato) {
    if (ckbMonitorarPorta->isChecked())
      FMonitorImediato->Ligar();
    return;
  }
  // A running timer keeps its period; only a stopped one starts afresh.
  if (FTimer && ckbMonitorarPorta->isChecked() && !FTimer->isActive())
    FTimer->start();
}

// --- Port connection -------------------------------------------------------

void TfrmPrincipal::PrepararComunicacao() {
  FDevice = std::make_unique<TBlockSerial>();
  FDevice->SetRaiseExcept(true);
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("FTimer"));
  FTimer->setInterval(IntervaloMonitoracao);
  connect(FTimer, &QTimer::timeout, this, &TfrmPrincipal::LerSerial);
  PrepararRespostaImediata();
}

void TfrmPrincipal::LiberarComunicacao() {
  // The listeners go first, so nothing can reach a port already let go.
  LiberarRespostaImediata();
  if (FTimer) {
    FTimer->stop();
    FTimer->disconnect(this);
    // Closing can happen inside a tick, while the timer is still emitting.
    FTimer->deleteLater();
    FTimer = nullptr;
  }
  if (FDevice) {
    FecharPorta();
    FDevice.reset();
  }
}

void TfrmPrincipal::AtivarComunicacao() {
  if (PortaSelecionada().empty())
    throw EFilerError("Porta de comunicação não informada. abortando...");
  const std::string dispositivo = CaminhoDaPorta(FArquivoIni, PortaSelecionada());
  // Every opening starts from a closed port; only a change of device is news
  // for the log.
  if (dispositivo != FDispositivoAberto)
    FecharPorta();
  FDevice->CloseSocket();
  try {
    FDevice->Connect(dispositivo);
    FDevice->Config(9600, 8, 'N', 0, false, false);
  } catch (...) {
    FecharPorta();
    throw;
  }
  if (FDispositivoAberto.empty())
    RegistrarNoTrafego(LinhaDePortaAberta(PortaSelecionada(), dispositivo));
  FDispositivoAberto = dispositivo;
}

void TfrmPrincipal::EnviarResposta(std::string_view AComando, std::string_view ACausa) {
  if (ComunicacaoLiberada())
    throw EFilerError("A porta de comunicação já foi liberada: a balança está encerrando");
  const std::string causa = std::string(ACausa) + (FOrigem.empty() ? "" : " (" + FOrigem + ")");
  if (FMonitorImediato && FMonitorImediato->EnviarSeEscutando(MontarQuadro(AComando)))
    return RegistrarNoTrafego(LinhaDeEnviado(AComando, causa));
  FTimer->stop();
  try {
    AtivarComunicacao();
    FDevice->SetDeadlockTimeout(TempoLimiteEnvio);
    FDevice->Purge();
    FDevice->SendString(MontarQuadro(AComando));
    RegistrarNoTrafego(LinhaDeEnviado(AComando, causa));
  } catch (...) {
    LigarMonitoracaoSeMarcada();
    throw;
  }
  LigarMonitoracaoSeMarcada();
}

// --- Settings --------------------------------------------------------------

void TfrmPrincipal::RestaurarPorta() {
  const std::string salva = LerIni(ChavePortaComunicacao);
  if (!salva.empty() && !EhPortaDaLista(salva))
    AvisarPortaForaDaLista(salva);
  cbxPortaComunicacao->setCurrentIndex(IndiceDaPorta(salva));
}

// The list holds COM1 to COM10 only; a name of another kind would be lost at
// the next save without a word, so the user hears of it where scripts look.
void TfrmPrincipal::AvisarPortaForaDaLista(const std::string& APorta) const {
  std::fprintf(stderr,
               "Aviso: a porta \"%s\" de %s não está na lista (COM1 a COM10); a janela usa %s. "
               "Para usar outro dispositivo, leve um nome COMn até ele em [PORTAS].\n",
               APorta.c_str(), FArquivoIni.c_str(),
               std::string(NomesDasPortas.front()).c_str());
}

void TfrmPrincipal::SalvarPorta() {
  GravarIni(ChavePortaComunicacao, PortaSelecionada());
}

void TfrmPrincipal::SalvarPortaSemDialogo() {
  try {
    SalvarPorta();
  } catch (const std::exception& erro) {
    // The log goes to standard error, where a script that sent the signal
    // can see it.
    RegistrarErro(TextoDoErroPadrao(QString::fromUtf8(erro.what())), false);
  }
}

std::string TfrmPrincipal::LerIni(std::string_view AChave) const {
  return Balanca::LerIni(FArquivoIni, SecaoConfig, AChave);
}

void TfrmPrincipal::GravarIni(std::string_view AChave, std::string_view AValor) const {
  Balanca::GravarIni(FArquivoIni, SecaoConfig, AChave, AValor);
}

std::string TfrmPrincipal::PortaSelecionada() const {
  return cbxPortaComunicacao->currentText().toStdString();
}

bool TfrmPrincipal::eventFilter(QObject* AObjeto, QEvent* AEvento) {
  // The mapping may have been edited since: show where each name leads now.
  if (AObjeto == cbxPortaComunicacao &&
      (AEvento->type() == QEvent::ToolTip || AEvento->type() == QEvent::MouseButtonPress))
    AtualizarDicasDasPortas();
  return QWidget::eventFilter(AObjeto, AEvento);
}

void TfrmPrincipal::AtualizarDicasDasPortas() {
  const std::string& arquivo = FArquivoIni;
  for (int i = 0; i < cbxPortaComunicacao->count(); ++i) {
    const std::string nome = cbxPortaComunicacao->itemText(i).toStdString();
    cbxPortaComunicacao->setItemData(i, ParaQString(CaminhoDaPorta(arquivo, nome)),
                                     Qt::ToolTipRole);
  }
  cbxPortaComunicacao->setToolTip(cbxPortaComunicacao->currentData(Qt::ToolTipRole).toString());
}

// --- Current reading -------------------------------------------------------

std::string TfrmPrincipal::LeituraAtual() const {
  return edtPesoAtual->text().toStdString();
}

void TfrmPrincipal::DefinirLeitura(std::string_view ALeitura) {
  edtPesoAtual->setText(ParaQString(ALeitura));
}
