// balanca-virtual: the options, then one of two faces over the same core:
// the Qt window, or with --sem-janela the scale with no window, which starts
// nothing of Qt's GUI.

#include "Dialogos.h"
#include "Opcoes.h"
#include "Partida.h"
#include "Registro.h"
#include "SemJanela.h"
#include "ServidorDeControle.h"
#include "Sinais.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <optional>

using namespace Balanca;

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

bool Definida(const char* ANome) {
  const char* valor = std::getenv(ANome);
  return valor && *valor;
}

// Qt would abort with a message of its own where no display can be reached;
// a user without one is better told what to do.
bool HaOndeDesenhar() {
  return Definida("DISPLAY") || Definida("WAYLAND_DISPLAY") || Definida("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[]) {
  ReterSinaisDeFecho();
  GTratadorAnterior = qInstallMessageHandler(CalarAvisoDePastaDeExecucao);
  TOpcoes opcoes;
  try {
    opcoes = LerOpcoes(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EOpcaoInvalida& erro) {
    std::cerr << "balanca-virtual: " << erro.what() << "\n" << TextoDeAjuda();
    return SaidaUso;
  }
  if (opcoes.Ajuda) {
    std::cout << TextoDeAjuda();
    return SaidaNormal;
  }
  if (opcoes.Versao) {
    std::cout << "balanca-virtual " BALANCA_VERSAO "\n";
    return SaidaNormal;
  }
  if (!opcoes.SemJanela && !HaOndeDesenhar()) {
    std::cerr << "balanca-virtual: não há tela para a janela (DISPLAY e WAYLAND_DISPLAY vazias).\n"
                 "Para rodar sem janela, comandada por balanca-controle, use --sem-janela.\n";
    return SaidaUso;
  }
  TPartida partida;
  if (const std::optional<int> fim = Preparar(opcoes, partida))
    return *fim;
  if (opcoes.SemJanela)
    return ExecutarSemJanela(opcoes, partida);

  // Qt sees no argument of ours: they have all been read above.
  int argcQt = 1;
  QApplication aplicacao(argcQt, argv);
  aplicacao.setApplicationName(QStringLiteral("Balança virtual"));
  CarregarFonte(aplicacao);
  Balanca::ProtegerCaixasDeTeclasRepetidas();

  TfrmPrincipal frmPrincipal(partida.ArquivoIni);
  frmPrincipal.Comportamento().UsarOpcoesDoModelo(opcoes.Protocolo, opcoes.Linha);
  if (opcoes.RespostaImediata)
    frmPrincipal.UsarRespostaImediata();
  frmPrincipal.setWindowTitle(QString::fromStdString(TituloDaJanela(opcoes.Nome)));
  std::optional<Controle::TServidorDeControle> servidor;
  if (partida.Escuta)
    servidor.emplace(frmPrincipal.Comportamento(), frmPrincipal.Eventos(),
                     partida.Escuta->TomarSoquete());
  const auto sinais = FecharAoReceberSinal(frmPrincipal.Eventos(),
                                           [&frmPrincipal] { frmPrincipal.FecharPorSinal(); });
  Centralizar(frmPrincipal);
  frmPrincipal.show();
  if (opcoes.Monitorar)
    QTimer::singleShot(0, &frmPrincipal, [&frmPrincipal] { frmPrincipal.MarcarMonitoracao(); });
  const int saida = aplicacao.exec();
  RegistrarNoTrafego("fim");
  return saida;
}
