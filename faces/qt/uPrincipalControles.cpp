// The window's look: every control with its position, size and caption, laid
// out for 96 dots per inch.

#include "LeituraAtual.h"
#include "Portas.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

// The new control belongs to APai, which deletes it, so the window's raw pointers need no delete.
// ALeft and ATop count from the parent's corner: Label1 at 12, 25 in a group box at 8, 217 lands
// at 20, 242 in the window.
template <typename TControle>
TControle* Criar(QWidget* APai, const char* ANome, int ALeft, int ATop, int AWidth, int AHeight) {
  auto* controle = new TControle(APai);
  controle->setObjectName(QLatin1String(ANome));
  controle->setGeometry(ALeft, ATop, AWidth, AHeight);
  return controle;
}

template <typename TControle>
TControle* CriarComTexto(QWidget* APai, const char* ANome, const QString& ATexto, int ALeft,
                         int ATop, int AWidth, int AHeight) {
  auto* controle = Criar<TControle>(APai, ANome, ALeft, ATop, AWidth, AHeight);
  // Decided at compile time, because QGroupBox has no setText and the other controls used here
  // have no setTitle: a plain if would not compile.
  if constexpr (std::is_base_of_v<QGroupBox, TControle>)
    controle->setTitle(ATexto);
  else
    controle->setText(ATexto);
  return controle;
}

// These captions were sized for a narrower rendering of the font: a touch of
// tighter spacing keeps their last letters whole in the same boxes.
void ApertarTexto(QWidget* AControle) {
  // font() gives a copy, so the spacing takes effect only through setFont. At a quarter pixel less
  // per letter, the 20 characters of "Porta de comunicação" shrink by about 5 pixels.
  QFont fonte = AControle->font();
  fonte.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
  AControle->setFont(fonte);
}

} // namespace

// Runs first in the constructor, before the core exists and before LigarEventos connects the
// controls. Nothing here may use FComportamento, and signals sent while the controls are filled
// reach no handler.
void TfrmPrincipal::CriarControles() {
  // Must come before the ":/" path below is loaded: resources linked in from a static library are
  // not registered without it.
  Q_INIT_RESOURCE(recursos);
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QString::fromStdString(Balanca::TituloDaJanela()));
  // CustomizeWindowHint drops the default title bar buttons, so the title and the close button
  // have to be asked for by name.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The same size as Image2. The group boxes leave 8 pixels at the right (8 + 785 = 793) and at
  // the bottom (386 + 83 = 469), so a change here means moving them too.
  setFixedSize(801, 477);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
  // The disabled weight box shows the current reading, which is read from a
  // distance: disabled text gets the darker grey desktop themes give it
  // (about 4.5:1 on the box's light grey) instead of a faint one.
  paleta.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
  // Child controls inherit this palette, which is how the disabled text colour reaches
  // edtPesoAtual.
  setPalette(paleta);
  setAutoFillBackground(true);

  // Created before its siblings so that it stays beneath them; created later, it would cover the
  // group boxes and take their clicks.
  Image2 = Criar<QLabel>(this, "Image2", 0, 0, 801, 477);
  Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image2->setPixmap(QPixmap(QStringLiteral(":/recursos/fundo.png")));

  gbxConfigAplicativo =
      CriarComTexto<QGroupBox>(this, "gbxConfigAplicativo",
                               QStringLiteral(" Configurações do aplicativo "), 8, 217, 785, 78);
  Label1 = CriarComTexto<QLabel>(gbxConfigAplicativo, "Label1",
                                 QStringLiteral("Porta de comunicação"), 12, 25, 105, 13);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  ApertarTexto(Label1);
  ckbMonitorarPorta = CriarComTexto<QCheckBox>(
      gbxConfigAplicativo, "ckbMonitorarPorta",
      QStringLiteral("Monitorar porta aguardando pedido de leitura do peso."), 153, 43, 281, 17);
  ApertarTexto(ckbMonitorarPorta);
  cbxPortaComunicacao =
      Criar<QComboBox>(gbxConfigAplicativo, "cbxPortaComunicacao", 12, 41, 135, 21);
  cbxPortaComunicacao->setEditable(false);
  // The order of the items matters: cbxPortaComunicacaoChange receives the chosen position, and
  // EstadoMudou selects by IndiceDaPorta.
  for (std::string_view nome : Balanca::NomesDasPortas)
    cbxPortaComunicacao->addItem(QString::fromLatin1(nome.data(), qsizetype(nome.size())));

  gbxControlePeso = CriarComTexto<QGroupBox>(
      this, "gbxControlePeso", QStringLiteral(" Controle de peso atual "), 8, 301, 785, 74);
  Label2 = CriarComTexto<QLabel>(gbxControlePeso, "Label2", QStringLiteral("Peso a enviar"), 12, 23,
                                 65, 13);
  btnPesoGerar = CriarComTexto<QPushButton>(gbxControlePeso, "btnPesoGerar",
                                            QStringLiteral("Gerar peso"), 159, 37, 138, 25);
  btnPesoEnviar = CriarComTexto<QPushButton>(gbxControlePeso, "btnPesoEnviar",
                                             QStringLiteral("Enviar peso"), 303, 37, 138, 25);
  edtPesoAtual = Criar<QLineEdit>(gbxControlePeso, "edtPesoAtual", 12, 39, 141, 21);
  edtPesoAtual->setEnabled(false);
  // Shown only until EstadoMudou writes the core's own reading here.
  edtPesoAtual->setText(QString::fromLatin1(Balanca::LeituraInicial.data(),
                                            qsizetype(Balanca::LeituraInicial.size())));

  gbxSimulacoes = CriarComTexto<QGroupBox>(this, "gbxSimulacoes", QStringLiteral(" Simulações "), 8,
                                           386, 785, 83);
  btnSimularSobrepeso = CriarComTexto<QPushButton>(gbxSimulacoes, "btnSimularSobrepeso",
                                                   QStringLiteral("Sobrepeso"), 12, 26, 141, 25);
  btnSimularPesoInstavel = CriarComTexto<QPushButton>(
      gbxSimulacoes, "btnSimularPesoInstavel", QStringLiteral("Peso instável"), 159, 26, 138, 25);
  btnSimularPesoNegativo = CriarComTexto<QPushButton>(
      gbxSimulacoes, "btnSimularPesoNegativo", QStringLiteral("Peso Negativo"), 303, 26, 138, 25);

  // Tab order within each group box, and the boxes in their own order.
  QWidget::setTabOrder(cbxPortaComunicacao, ckbMonitorarPorta);
  QWidget::setTabOrder(ckbMonitorarPorta, btnPesoGerar);
  QWidget::setTabOrder(btnPesoGerar, btnPesoEnviar);
  QWidget::setTabOrder(btnPesoEnviar, edtPesoAtual);
  // Tab skips a disabled control, so focus goes from btnPesoEnviar straight to
  // btnSimularSobrepeso. Each call starts from the control the previous one placed, which keeps
  // the chain whole.
  QWidget::setTabOrder(edtPesoAtual, btnSimularSobrepeso);
  QWidget::setTabOrder(btnSimularSobrepeso, btnSimularPesoInstavel);
  QWidget::setTabOrder(btnSimularPesoInstavel, btnSimularPesoNegativo);
}
