#include "Dialogos.h"
#include "Sinais.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>

namespace {

const char* const ArquivoTahoma = "/usr/share/wine/fonts/tahoma.ttf";

// Debian ships a Tahoma-compatible font that fontconfig does not register;
// without it the system's sans font stands in.
void CarregarFonte(QApplication& AAplicacao) {
  QFont fonte = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (QFile::exists(QLatin1String(ArquivoTahoma)) &&
      QFontDatabase::addApplicationFont(QLatin1String(ArquivoTahoma)) >= 0)
    fonte = QFont(QStringLiteral("Tahoma"));
  fonte.setPixelSize(11);
  AAplicacao.setFont(fonte);
}

// Qt falls back to a private folder of its own when the session has no
// runtime folder, and says so at every start; the fallback is fine for us.
QtMessageHandler GTratadorAnterior = nullptr;

void CalarAvisoDePastaDeExecucao(QtMsgType ATipo, const QMessageLogContext& AContexto,
                                 const QString& AMensagem) {
  if (ATipo == QtWarningMsg && AMensagem.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    return;
  GTratadorAnterior(ATipo, AContexto, AMensagem);
}

void Centralizar(QWidget& AJanela) {
  if (const QScreen* tela = AJanela.screen()) {
    QRect area = AJanela.frameGeometry();
    area.moveCenter(tela->availableGeometry().center());
    AJanela.move(area.topLeft());
  }
}

} // namespace

int main(int argc, char* argv[]) {
  GTratadorAnterior = qInstallMessageHandler(CalarAvisoDePastaDeExecucao);
  QApplication aplicacao(argc, argv);
  aplicacao.setApplicationName(QStringLiteral("Balança virtual"));
  CarregarFonte(aplicacao);
  Balanca::ProtegerCaixasDeTeclasRepetidas();

  TfrmPrincipal frmPrincipal;
  FecharAoReceberSinal([&frmPrincipal] { frmPrincipal.FecharPorSinal(); });
  Centralizar(frmPrincipal);
  frmPrincipal.show();
  return aplicacao.exec();
}
