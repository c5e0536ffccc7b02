// balanca-virtual: the options, then one of two faces over the same core:
// the Qt window, or with --sem-janela the scale with no window, which starts
// nothing of Qt's GUI.

#include "Comandos.h"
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

#include <clocale>
#include <cstdlib>
#include <functional>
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

// What the window's close would do, for when the display goes away first.
std::function<void()> GFecharSemTela;

// A display that dies (a virtual one ended by the same Ctrl+C as the tool's
// launcher) makes Qt report it and end the program at once, with none of
// the window's close: the port chosen would not be saved. Qt says so on
// the GUI thread before it exits, so the close the core owns runs here.
void FecharSeATelaMorreu(const QString& AMensagem) {
  if (GFecharSemTela && AMensagem.startsWith(QLatin1String("The X11 connection broke"))) {
    auto fechar = std::move(GFecharSemTela);
    GFecharSemTela = nullptr;
    fechar();
  }
}

void TratarMensagensDoQt(QtMsgType ATipo, const QMessageLogContext& AContexto,
                         const QString& AMensagem) {
  if (ATipo == QtWarningMsg && AMensagem.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    return;
  GTratadorAnterior(ATipo, AContexto, AMensagem);
  FecharSeATelaMorreu(AMensagem);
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
  // The system's messages (strerror) in the user's language from the first
  // one on, as the window's Qt application would set them; also for the
  // scale with no window, which starts no Qt application. Numbers keep the
  // C library's own format: the core formats them itself.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  GTratadorAnterior = qInstallMessageHandler(TratarMensagensDoQt);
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
  if (opcoes.FormatoBrasileiro)
    frmPrincipal.Comportamento().UsarFormatoBrasileiro();
  frmPrincipal.setWindowTitle(QString::fromStdString(TituloDaJanela(opcoes.Nome)));
  Controle::TComandosDeControle comandos(frmPrincipal.Comportamento());
  std::optional<Controle::TServidorDeControle> servidor;
  if (partida.Escuta)
    servidor.emplace(frmPrincipal.Comportamento(), comandos, frmPrincipal.Eventos(),
                     partida.Escuta->TomarSoquete());
  if (!partida.ArquivoDoCenario.empty())
    comandos.TocarQuandoPronta(partida.ArquivoDoCenario, std::move(partida.Cenario));
  const auto sinais = FecharAoReceberSinal(frmPrincipal.Eventos(),
                                           [&frmPrincipal] { frmPrincipal.FecharPorSinal(); });
  GFecharSemTela = [&frmPrincipal] {
    frmPrincipal.Comportamento().FormCloseSemDialogo();
    RegistrarNoTrafego("fim (a tela foi fechada antes da janela)");
  };
  Centralizar(frmPrincipal);
  frmPrincipal.show();
  if (opcoes.Monitorar)
    QTimer::singleShot(0, &frmPrincipal, [&frmPrincipal] { frmPrincipal.MarcarMonitoracao(); });
  const int saida = aplicacao.exec();
  GFecharSemTela = nullptr;
  RegistrarNoTrafego("fim");
  return saida;
}
