#include "Dialogos.h"
#include "Controle.h"
#include "Escuta.h"
#include "Ini.h"
#include "Opcoes.h"
#include "Sinais.h"
#include "Trafego.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

using namespace Balanca;

namespace {

constexpr int SaidaNormal = 0;
constexpr int SaidaJaEmExecucao = 1;
constexpr int SaidaUso = 2;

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

// A relative --ini means the working directory at start, as the user typed it.
std::string ArquivoIniEscolhido(const TOpcoes& AOpcoes) {
  if (AOpcoes.ArquivoIni.empty())
    return ArquivoIni();
  return std::filesystem::absolute(std::filesystem::path(AOpcoes.ArquivoIni)).string();
}

// The channel is what tells scripts that a tool runs for this file: a
// second tool on the same file is refused. A channel that cannot be set up
// at all leaves a window a user can still work with.
std::unique_ptr<Controle::TEscutaDoControle> AbrirCanalDeControle(const std::string& AIni) {
  try {
    return std::make_unique<Controle::TEscutaDoControle>(Controle::LocalDoControle(AIni));
  } catch (const Controle::EBalancaEmExecucao&) {
    throw;
  } catch (const Controle::ELocalDoControle& erro) {
    RegistrarNoTrafego(std::string("sem canal de controle: ") + erro.what());
  }
  return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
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
  // A follower of the log or a terminal that went away must not end the scale.
  std::signal(SIGPIPE, SIG_IGN);
  TRegistroTrafego& registro = TRegistroTrafego::Instancia();
  registro.EscreverNoErroPadrao(true);
  if (!opcoes.ArquivoLog.empty()) {
    try {
      registro.AbrirArquivo(opcoes.ArquivoLog);
    } catch (const std::system_error& erro) {
      std::cerr << "balanca-virtual: não foi possível abrir o registro " << erro.what() << "\n";
      return SaidaUso;
    }
  }
  const std::string ini = ArquivoIniEscolhido(opcoes);
  std::unique_ptr<Controle::TEscutaDoControle> escuta;
  try {
    escuta = AbrirCanalDeControle(ini);
  } catch (const Controle::EBalancaEmExecucao& erro) {
    std::cerr << "balanca-virtual: " << erro.what() << "\n";
    return SaidaJaEmExecucao;
  }
  RegistrarNoTrafego("início: configuração " + ini);

  // Qt sees no argument of ours: they have all been read above.
  int argcQt = 1;
  QApplication aplicacao(argcQt, argv);
  aplicacao.setApplicationName(QStringLiteral("Balança virtual"));
  CarregarFonte(aplicacao);
  Balanca::ProtegerCaixasDeTeclasRepetidas();

  TfrmPrincipal frmPrincipal(ini);
  if (opcoes.RespostaImediata)
    frmPrincipal.UsarRespostaImediata();
  if (!opcoes.Nome.empty())
    frmPrincipal.setWindowTitle(frmPrincipal.windowTitle() + " - " +
                                QString::fromStdString(opcoes.Nome));
  std::optional<TServidorControle> servidor;
  if (escuta)
    servidor.emplace(frmPrincipal, escuta->TomarSoquete());
  FecharAoReceberSinal([&frmPrincipal] { frmPrincipal.FecharPorSinal(); });
  Centralizar(frmPrincipal);
  frmPrincipal.show();
  if (opcoes.Monitorar)
    QTimer::singleShot(0, &frmPrincipal, [&frmPrincipal] { frmPrincipal.MarcarMonitoracao(); });
  const int saida = aplicacao.exec();
  RegistrarNoTrafego("fim");
  return saida;
}
