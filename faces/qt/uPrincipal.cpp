// The Qt window: its controls' events go to the shared behaviour, and the
// behaviour reaches back through the TJanela calls below.

#include "uPrincipal.h"

#include "Dialogos.h"
#include "Ini.h"
#include "Portas.h"
#include "Trafego.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

using namespace Balanca;

namespace {

QString ParaQString(std::string_view ATexto) {
  return QString::fromUtf8(ATexto.data(), qsizetype(ATexto.size()));
}

TFormatoNumero FormatoDoUsuario() {
  const QLocale local = QLocale::system();
  return {local.decimalPoint().toStdString(), local.groupSeparator().toStdString()};
}

} // namespace

TfrmPrincipal::TfrmPrincipal(const std::string& AArquivoIni, QWidget* AParent)
    : QWidget(AParent),
      FComportamento(std::make_unique<TComportamento>(
          static_cast<TJanela&>(*this), AArquivoIni.empty() ? ArquivoIni() : AArquivoIni,
          FormatoDoUsuario())) {
  CriarControles();
  FTimer = new QTimer(this);
  FTimer->setObjectName(QStringLiteral("FTimer"));
  FTimer->setInterval(TComportamento::IntervaloMonitoracao);
  LigarEventos();
  FComportamento->FormCreate();
  AtualizarDicasDasPortas();
  PrepararRespostaImediata();
}

TfrmPrincipal::~TfrmPrincipal() {
  // While this window can still answer the behaviour's last calls.
  FComportamento.reset();
}

void TfrmPrincipal::MarcarMonitoracao() {
  ckbMonitorarPorta->setChecked(true);
  FComportamento->Executar([this] { FComportamento->ckbMonitorarPortaClick(); });
}

void TfrmPrincipal::LigarEventos() {
  const auto ligar = [this](QAbstractButton* ABotao, void (TComportamento::*AManipulador)()) {
    connect(ABotao, &QAbstractButton::clicked, this, [this, AManipulador] {
      FComportamento->Executar([this, AManipulador] { (FComportamento.get()->*AManipulador)(); });
    });
  };
  ligar(btnPesoGerar, &TComportamento::btnPesoGerarClick);
  ligar(btnPesoEnviar, &TComportamento::btnPesoEnviarClick);
  ligar(btnSimularSobrepeso, &TComportamento::btnSimularSobrepesoClick);
  ligar(btnSimularPesoInstavel, &TComportamento::btnSimularPesoInstavelClick);
  ligar(btnSimularPesoNegativo, &TComportamento::btnSimularPesoNegativoClick);
  ligar(ckbMonitorarPorta, &TComportamento::ckbMonitorarPortaClick);
  connect(cbxPortaComunicacao, &QComboBox::currentIndexChanged, this, [this] {
    FComportamento->Executar([this] { FComportamento->cbxPortaComunicacaoChange(); });
  });
  connect(FTimer, &QTimer::timeout, this, [this] { FComportamento->LerSerial(); });
  cbxPortaComunicacao->installEventFilter(this);
}

// --- Program end -----------------------------------------------------------

void TfrmPrincipal::closeEvent(QCloseEvent* AEvento) {
  if (FFechandoPorSinal)
    FComportamento->FormCloseSemDialogo();
  else
    FComportamento->FormClose();
  LiberarRespostaImediata();
  AEvento->accept();
}

void TfrmPrincipal::FecharPorSinal() {
  FFechandoPorSinal = true;
  close();
  // Leaves every event loop, a dialog's own included.
  QCoreApplication::exit(0);
}

// --- What the behaviour asks -----------------------------------------------

std::string TfrmPrincipal::PortaSelecionada() const {
  return cbxPortaComunicacao->currentText().toStdString();
}

void TfrmPrincipal::SelecionarPorta(int AIndice) {
  cbxPortaComunicacao->setCurrentIndex(AIndice);
}

bool TfrmPrincipal::MonitoracaoMarcada() const {
  return ckbMonitorarPorta->isChecked();
}

void TfrmPrincipal::MarcarMonitoracao(bool AMarcada) {
  ckbMonitorarPorta->setChecked(AMarcada);
}

std::string TfrmPrincipal::LeituraAtual() const {
  return edtPesoAtual->text().toStdString();
}

void TfrmPrincipal::DefinirLeitura(std::string_view ALeitura) {
  edtPesoAtual->setText(ParaQString(ALeitura));
}

void TfrmPrincipal::MostrarErroPadrao(const std::string& AMensagem) {
  Balanca::MostrarErroPadrao(this, QString::fromStdString(AMensagem));
}

void TfrmPrincipal::MostrarErroDoMonitor(const std::string& AMensagem) {
  Balanca::MostrarErroDoMonitor(this, QString::fromStdString(AMensagem));
}

void TfrmPrincipal::IniciarTimer() {
  FTimer->start();
}

void TfrmPrincipal::PararTimer() {
  FTimer->stop();
}

bool TfrmPrincipal::TimerAtivo() const {
  return FTimer->isActive();
}

void TfrmPrincipal::ProcessarEventos() {
  QCoreApplication::processEvents();
}

void TfrmPrincipal::Registrar(std::string_view AEvento) {
  RegistrarNoTrafego(AEvento);
}

// --- Where each port leads -------------------------------------------------

bool TfrmPrincipal::eventFilter(QObject* AObjeto, QEvent* AEvento) {
  // The mapping may have been edited since: show where each name leads now.
  if (AObjeto == cbxPortaComunicacao &&
      (AEvento->type() == QEvent::ToolTip || AEvento->type() == QEvent::MouseButtonPress))
    AtualizarDicasDasPortas();
  return QWidget::eventFilter(AObjeto, AEvento);
}

void TfrmPrincipal::AtualizarDicasDasPortas() {
  const std::string& arquivo = FComportamento->ArquivoIni();
  for (int i = 0; i < cbxPortaComunicacao->count(); ++i) {
    const std::string nome = cbxPortaComunicacao->itemText(i).toStdString();
    cbxPortaComunicacao->setItemData(i, ParaQString(CaminhoDaPorta(arquivo, nome)),
                                     Qt::ToolTipRole);
  }
  cbxPortaComunicacao->setToolTip(cbxPortaComunicacao->currentData(Qt::ToolTipRole).toString());
}
