/*
 * Runs the real tool for a test and talks to it through balanca-controle and its log.
 * TBalancaNoPar::SetUp writes the settings file and builds a TBalancaEmExecucao, whose constructor
 * sets the runtime folder, notes the log's length, starts the process and polls "estado" until it
 * succeeds. The runtime folder must be set before either program starts, because both inherit it
 * from this process.
 */
#include "BalancaEmExecucao.h"

#include "ParVirtual.h"

#include <csignal>
#include <stdexcept>

#include <stdlib.h>
#include <sys/stat.h>

namespace TestesControle {

using Balanca::Testes::EsperarAte;
using namespace std::chrono_literals;

namespace {

// The tool starts a Qt application: on a loaded machine that is slow.
constexpr auto PrazoDaPartida = 60s;

} // namespace

// FCaminho is initialised from FPasta, so FPasta must stay declared first.
TPastaDeTeste::TPastaDeTeste(const std::string& ANome) : FPasta(ANome), FCaminho(FPasta.Caminho()) {
  ::chmod(FCaminho.c_str(), 0755);
  fs::create_directory(Runtime());
  ::chmod(Runtime().c_str(), 0700);
}

void UsarRuntime(const fs::path& ARuntime) {
  ::setenv("XDG_RUNTIME_DIR", ARuntime.c_str(), 1);
}

Balanca::Testes::TResultado Controlar(const std::vector<std::string>& AArgumentos) {
  std::vector<std::string> comando{BALANCA_CONTROLE_EXECUTAVEL};
  comando.insert(comando.end(), AArgumentos.begin(), AArgumentos.end());
  return Balanca::Testes::Executar(comando);
}

TBalancaEmExecucao::TBalancaEmExecucao(const TPastaDeTeste& APasta, const std::string& AExecutavel,
                                       const std::string& AArquivoIni,
                                       std::vector<std::string> AOpcoes)
    : FArquivoIni(AArquivoIni), FRegistro(APasta.Caminho() / "trafego.log") {
  UsarRuntime(APasta.Runtime());
  // Measured before the start, so that none of this run's lines are skipped. With 500 bytes from
  // earlier runs, Registro begins at byte 500; with no file yet, at 0.
  FInicioDoRegistro = LerBytes(FRegistro).size();
  AOpcoes.insert(AOpcoes.begin(), AExecutavel);
  AOpcoes.insert(AOpcoes.end(), {"--log", FRegistro.string()});
  FProcesso = std::make_unique<Balanca::Testes::TProcesso>(
      AOpcoes, std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "LC_ALL=pt_BR.UTF-8"});
  const bool responde =
      EsperarAte([this] { return Controlar({"estado"}).Status == 0; }, PrazoDaPartida);
  // Throwing here skips this class's destructor, but the FProcesso member is still destroyed,
  // which kills the child.
  if (!responde)
    throw std::runtime_error("the tool's control channel never answered; log:\n" + Registro());
}

TBalancaEmExecucao::~TBalancaEmExecucao() {
  FProcesso->Sinalizar(SIGTERM);
  FProcesso->EsperarFim(PrazoDaPartida);
}

Balanca::Testes::TResultado TBalancaEmExecucao::Controlar(const std::vector<std::string>& AComando) const {
  std::vector<std::string> argumentos = {"--ini", FArquivoIni};
  argumentos.insert(argumentos.end(), AComando.begin(), AComando.end());
  // The qualified name picks the free function; unqualified, it would find this method and
  // recurse.
  return TestesControle::Controlar(argumentos);
}

std::string TBalancaEmExecucao::Estado(const std::string& ANome) const {
  std::istringstream linhas(Controlar({"estado"}).Saida);
  // The "=" in the prefix keeps a name from matching a longer one that begins with it. The first
  // matching line wins.
  for (std::string linha; std::getline(linhas, linha);)
    if (linha.starts_with(ANome + "="))
      return linha.substr(ANome.size() + 1);
  return {};
}

bool TBalancaEmExecucao::EsperarNoRegistro(const std::string& ATrecho) const {
  return EsperarAte([&] { return Registro().find(ATrecho) != std::string::npos; }, PrazoDaPartida);
}

TBalancaNoPar::TBalancaNoPar(std::vector<std::string> AOpcoesExtras, const std::string& APasta)
    : FPasta(APasta), FOpcoesExtras(std::move(AOpcoesExtras)) {}

void TBalancaNoPar::SetUp() {
  FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
  GravarBytes(FIni, "[PORTAS]\nCOM1=" + FHost.CaminhoDoDispositivo() + "\nCOM2=/dev/null" +
                        "\nCOM3=" + (FPasta.Caminho() / "nada").string() + "\n");
  std::vector<std::string> opcoes{"--ini", FIni, "--monitorar"};
  opcoes.insert(opcoes.end(), FOpcoesExtras.begin(), FOpcoesExtras.end());
  FBalanca = std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, FIni,
                                                  std::move(opcoes));
  // An answering control channel does not mean that the port is open, so the log is awaited too; a
  // failure here keeps the test body from running.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("porta aberta: COM1")) << FBalanca->Registro();
}

} // namespace TestesControle
