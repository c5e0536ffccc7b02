// The Qt window: its controls' events go to the core, and the core reaches
// back through the TFace calls below.

#include "uPrincipal.h"

#include "Dialogos.h"
#include "Ini.h"
#include "LugarDoIni.h"
#include "Portas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

using namespace Balanca;

namespace {

QString ParaQString(std::string_view ATexto) {
  return QString::fromUtf8(ATexto.data(), qsizetype(ATexto.size()));
}

// The separators come from the system's locale, not from Qt's default one: under pt_BR they are
// "," and ".".
TFormatoNumero FormatoDoUsuario() {
  const QLocale local = QLocale::system();
  return {local.decimalPoint().toStdString(), local.groupSeparator().toStdString()};
}

} // namespace

TfrmPrincipal::TfrmPrincipal(const std::string& AArquivoIni, QWidget* AParent)
    : QWidget(AParent) {
  // The controls have to exist first: LigarEventos connects them and EstadoMudou writes to them,
  // and their pointers are null until this call.
  CriarControles();
  // While the core is being built FComportamento is still null, so an EstadoMudou called from
  // there returns at once. An empty AArquivoIni selects the file ArquivoIniEmUso finds.
  FComportamento = std::make_unique<TComportamento>(
      static_cast<TFace&>(*this), FEventos, AArquivoIni.empty() ? ArquivoIniEmUso(true) : AArquivoIni,
      FormatoDoUsuario());
  LigarEventos();
  FComportamento->FormCreate();
  // Draws the state FormCreate left, whether or not the core asked for it.
  EstadoMudou();
}

TfrmPrincipal::~TfrmPrincipal() {
  // While this window can still answer the core's last calls.
  FComportamento.reset();
}

void TfrmPrincipal::MarcarMonitoracao() {
  FComportamento->Executar([this] { FComportamento->ckbMonitorarPortaClick(true); });
}

void TfrmPrincipal::UsarRespostaImediata() {
  FComportamento->UsarRespostaImediata();
}

void TfrmPrincipal::LigarEventos() {
  // The handler is kept as a member pointer and the core is looked up at each click, so one lambda
  // serves the five buttons.
  const auto ligar = [this](QAbstractButton* ABotao, void (TComportamento::*AManipulador)()) {
    connect(ABotao, &QAbstractButton::clicked, this, [this, AManipulador] {
      FComportamento->ExecutarDaJanela([this, AManipulador] { (FComportamento.get()->*AManipulador)(); });
    });
  };
  ligar(btnPesoGerar, &TComportamento::btnPesoGerarClick);
  ligar(btnPesoEnviar, &TComportamento::btnPesoEnviarClick);
  ligar(btnSimularSobrepeso, &TComportamento::btnSimularSobrepesoClick);
  ligar(btnSimularPesoInstavel, &TComportamento::btnSimularPesoInstavelClick);
  ligar(btnSimularPesoNegativo, &TComportamento::btnSimularPesoNegativoClick);
  // clicked comes only from the user, unlike toggled: the setChecked in EstadoMudou does not come
  // back here as a command.
  connect(ckbMonitorarPorta, &QAbstractButton::clicked, this, [this](bool AMarcada) {
    FComportamento->ExecutarDaJanela([this, AMarcada] { FComportamento->ckbMonitorarPortaClick(AMarcada); });
  });
  // This signal also fires when code changes the index, which is why EstadoMudou blocks the
  // combo's signals while it sets it.
  connect(cbxPortaComunicacao, &QComboBox::currentIndexChanged, this, [this](int AIndice) {
    FComportamento->ExecutarDaJanela([this, AIndice] { FComportamento->cbxPortaComunicacaoChange(AIndice); });
  });
  // Lets eventFilter see the combo's tooltip and mouse events before the combo handles them.
  cbxPortaComunicacao->installEventFilter(this);
}

// --- Program end -----------------------------------------------------------

void TfrmPrincipal::closeEvent(QCloseEvent* AEvento) {
  if (FFechandoPorSinal)
    FComportamento->FormCloseSemDialogo();
  else
    FComportamento->FormClose();
  AEvento->accept();
}

void TfrmPrincipal::FecharPorSinal() {
  // Set before close(), which runs closeEvent before it returns: there the flag selects the close
  // without a dialog.
  FFechandoPorSinal = true;
  close();
  // Leaves every event loop, a dialog's own included.
  QCoreApplication::exit(0);
}

// --- What the core asks ----------------------------------------------------

void TfrmPrincipal::EstadoMudou() {
  // Null during the core's construction and again during its destruction, since reset() clears the
  // pointer before it deletes the object.
  if (!FComportamento)
    return;
  // The core knows already: the controls only show it.
  const QSignalBlocker porta(cbxPortaComunicacao);
  edtPesoAtual->setText(ParaQString(FComportamento->Leitura()));
  // The index is set before AtualizarDicasDasPortas runs, because the closed combo's tooltip is
  // taken from the current item.
  cbxPortaComunicacao->setCurrentIndex(FComportamento->IndiceDaPorta());
  ckbMonitorarPorta->setChecked(FComportamento->MonitoracaoMarcada());
  ckbMonitorarPorta->setToolTip(
      ParaQString(DicaDaMonitoracao(FComportamento->RespostaImediataLigada())));
  AtualizarDicasDasPortas();
}

void TfrmPrincipal::MostrarErroPadrao(const std::string& AMensagem) {
  // The qualifier is needed: inside the class, the member of the same name hides the free function
  // that shows the dialog.
  Balanca::MostrarErroPadrao(this, QString::fromStdString(AMensagem));
}

void TfrmPrincipal::MostrarErroDoMonitor(const std::string& AMensagem) {
  Balanca::MostrarErroDoMonitor(this, QString::fromStdString(AMensagem));
}

// --- Where each port leads -------------------------------------------------

bool TfrmPrincipal::eventFilter(QObject* AObjeto, QEvent* AEvento) {
  // The mapping may have been edited since: show where each name leads now.
  if (AObjeto == cbxPortaComunicacao &&
      (AEvento->type() == QEvent::ToolTip || AEvento->type() == QEvent::MouseButtonPress))
    AtualizarDicasDasPortas();
  // The event is not consumed, so the tooltip or the list then opens with the texts just
  // refreshed.
  return QWidget::eventFilter(AObjeto, AEvento);
}

void TfrmPrincipal::AtualizarDicasDasPortas() {
  const std::string& arquivo = FComportamento->ArquivoIni();
  for (int i = 0; i < cbxPortaComunicacao->count(); ++i) {
    const std::string nome = cbxPortaComunicacao->itemText(i).toStdString();
    cbxPortaComunicacao->setItemData(i, ParaQString(CaminhoDaPorta(arquivo, nome)),
                                     Qt::ToolTipRole);
  }
  // The items' tooltips show only in the open list; the closed combo needs its own. With nothing
  // selected currentData is invalid, and the empty string clears the tooltip.
  cbxPortaComunicacao->setToolTip(cbxPortaComunicacao->currentData(Qt::ToolTipRole).toString());
}
