// The scale with no window, as a headless server or a CI runner starts it:
// no display variable at all, the real program, a pseudo-terminal for the
// host and balanca-controle for the rest.

#include "BalancaEmExecucao.h"
#include "BlockSerial.h"
#include "LocalDoControle.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TParBloqueante;

namespace {

// Runs what follows with no display of any kind.
const std::vector<std::string> SemTela = {"/usr/bin/env", "-u", "DISPLAY", "-u",
                                          "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};

std::vector<std::string> SemTelaCom(std::vector<std::string> AComando) {
  std::vector<std::string> tudo = SemTela;
  tudo.insert(tudo.end(), AComando.begin(), AComando.end());
  return tudo;
}

class SemJanela : public ::testing::Test {
protected:
  void SetUp() override {
    FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                          FHost.CaminhoDoDispositivo() + "\nCOM2=" + FOutro.CaminhoDoDispositivo() +
                          "\n");
  }

  std::unique_ptr<TBalancaEmExecucao> Iniciar(std::vector<std::string> AExtras = {}) {
    std::vector<std::string> opcoes = SemTela;
    opcoes.erase(opcoes.begin());
    opcoes.insert(opcoes.end(), {BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini", FIni});
    opcoes.insert(opcoes.end(), AExtras.begin(), AExtras.end());
    return std::make_unique<TBalancaEmExecucao>(FPasta, "/usr/bin/env", FIni, opcoes);
  }

  TPastaDeTeste FPasta{"sem-janela"};
  TParBloqueante FHost;
  TParBloqueante FOutro;
  std::string FIni;
};

TEST_F(SemJanela, RespondeAoPedidoObedeceAosComandosEGravaAoReceberSinal) {
  const int sinais[] = {SIGTERM, SIGINT, SIGHUP};
  for (const int sinal : sinais) {
    const std::string nome = strsignal(sinal);
    GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                          FHost.CaminhoDoDispositivo() + "\nCOM2=" +
                          FOutro.CaminhoDoDispositivo() + "\n");
    auto balanca = Iniciar();
    // Monitoring is on from the start: no command needed before the host asks.
    ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM1")) << nome << balanca->Registro();
    ASSERT_TRUE(FHost.Escrever("\x05"));
    EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro("01000")) << nome;
    ASSERT_EQ(balanca->Controlar({"peso", "7,318"}).Status, 0) << nome;
    ASSERT_TRUE(FHost.Escrever("\x05"));
    EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro("07318")) << nome;
    EXPECT_EQ(balanca->Estado("monitoracao"), "ligada") << nome;
    ASSERT_EQ(balanca->Controlar({"porta", "COM2"}).Status, 0) << nome;
    // Bytes that reach a port not yet open are lost, as on a real line.
    ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM2")) << nome << balanca->Registro();
    ASSERT_TRUE(FOutro.Escrever("\x05"));
    EXPECT_EQ(FOutro.LerAte(size_t{7}), Quadro("07318")) << nome;

    balanca->Processo().Sinalizar(sinal);
    const std::optional<int> fim = balanca->Processo().EsperarFim(30s);
    ASSERT_TRUE(fim.has_value()) << nome << " did not end it";
    EXPECT_TRUE(WIFEXITED(*fim) && WEXITSTATUS(*fim) == 0) << nome << ": " << *fim;
    EXPECT_NE(LerBytes(FIni).find("PortaComunicacao=COM2"), std::string::npos)
        << nome << ": " << LerBytes(FIni);
    // Nothing of the channel is left in the user's folder.
    const Balanca::Controle::TLocalDoControle local = Balanca::Controle::LocalDoControle(FIni);
    EXPECT_FALSE(fs::exists(local.Soquete)) << nome;
    EXPECT_FALSE(fs::exists(local.Trava)) << nome;
    // Released: the device can be taken at once.
    Balanca::TBlockSerial outro;
    outro.Connect(FOutro.CaminhoDoDispositivo());
    EXPECT_TRUE(outro.InstanceActive()) << nome << ": " << outro.LastErrorDesc();
  }
}

// Each ENQ answered as it comes, on whichever port was chosen last: the
// watch follows the port and never stays on the one let go.
TEST_F(SemJanela, RespostaImediataSegueAPortaEscolhida) {
  auto balanca = Iniciar({"--resposta-imediata"});
  ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM1")) << balanca->Registro();
  ASSERT_TRUE(FHost.Escrever("\x05\x05"));
  EXPECT_EQ(FHost.LerAte(size_t{14}), Quadro("01000") + Quadro("01000"));
  ASSERT_EQ(balanca->Controlar({"porta", "COM2"}).Status, 0);
  ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM2")) << balanca->Registro();
  ASSERT_TRUE(FOutro.Escrever("\x05\x05"));
  EXPECT_EQ(FOutro.LerAte(size_t{14}), Quadro("01000") + Quadro("01000"));
  EXPECT_EQ(balanca->Estado("monitoracao"), "ligada");
  EXPECT_EQ(balanca->Estado("ultimo_erro"), "");
}

// With no window, nothing is shown anywhere: the log must not claim it was.
TEST_F(SemJanela, ErroDoMonitorVaiAoRegistroSemFalarDeJanela) {
  GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                        (FPasta.Caminho() / "nao-existe").string() + "\n");
  auto balanca = Iniciar();
  ASSERT_TRUE(balanca->EsperarNoRegistro("erro")) << balanca->Registro();
  EXPECT_EQ(balanca->Registro().find("mostrado na janela"), std::string::npos)
      << balanca->Registro();
  EXPECT_NE(balanca->Estado("ultimo_erro"), "");
}

// With no window, what the tool does by itself is the tool's, "balanca" in
// the JSON log, never "janela".
TEST_F(SemJanela, OrigemDoQueABalancaFazSozinhaEBalanca) {
  const std::string json = (FPasta.Caminho() / "registro.jsonl").string();
  auto balanca = Iniciar({"--log-json", json});
  ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM1")) << balanca->Registro();
  balanca.reset();
  const std::string linhas = LerBytes(json);
  EXPECT_EQ(linhas.find("\"origem\":\"janela\""), std::string::npos) << linhas;
  std::istringstream leitor(linhas);
  int doProprio = 0; // its start, its end
  for (std::string linha; std::getline(leitor, linha);) {
    if (linha.find("\"tipo\":\"mensagem\"") == std::string::npos)
      continue;
    EXPECT_NE(linha.find("\"origem\":\"balanca\""), std::string::npos) << linha;
    ++doProprio;
  }
  EXPECT_GE(doProprio, 2) << linhas;
}

// The system's reason comes in the user's language, as the window gives it:
// the tests run under pt_BR, with the C locale as the other case.
TEST_F(SemJanela, ErroDoSistemaVemNaLinguaDoUsuario) {
  GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                        (FPasta.Caminho() / "nao-existe").string() + "\n");
  const struct {
    std::string Locale;
    std::string Razao;
  } casos[] = {{"pt_BR.UTF-8", "Arquivo ou diretório inexistente"},
               {"C", "No such file or directory"}};
  for (const auto& caso : casos) {
    std::vector<std::string> opcoes = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                       "QT_QPA_PLATFORM", "LC_ALL=" + caso.Locale,
                                       BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini", FIni};
    TBalancaEmExecucao outra(FPasta, "/usr/bin/env", FIni, opcoes);
    ASSERT_TRUE(outra.EsperarNoRegistro("erro")) << outra.Registro();
    EXPECT_NE(outra.Estado("ultimo_erro").find(caso.Razao), std::string::npos)
        << caso.Locale << ": " << outra.Estado("ultimo_erro");
  }
}

TEST_F(SemJanela, SemTelaESemAOpcaoDizComoRodarESaiComDois) {
  const Balanca::Testes::TResultado fim =
      Balanca::Testes::Executar(SemTelaCom({BALANCA_VIRTUAL_EXECUTAVEL, "--ini", FIni}));
  EXPECT_EQ(fim.Status, 2) << fim.Erros;
  EXPECT_NE(fim.Erros.find("--sem-janela"), std::string::npos) << fim.Erros;
  EXPECT_EQ(fim.Erros.find("Reinstalling"), std::string::npos) << fim.Erros;
}

// Standard error on a pipe whose reader never reads, as a forgotten
// `2>&1 | ...` leaves it: the pipe fills after some 64 KiB of log, and the
// tool must keep answering every request and every command.
TEST_F(SemJanela, RegistroQueNinguemLeNaoParaABalanca) {
  const std::string fifo = (FPasta.Caminho() / "erros.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(leitor, 0);
  std::vector<std::string> opcoes = {"-c", "exec \"$@\" 2>\"$0\"", fifo};
  opcoes.insert(opcoes.end(), SemTela.begin(), SemTela.end());
  opcoes.insert(opcoes.end(),
                {BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--resposta-imediata", "--ini", FIni});
  auto balanca = std::make_unique<TBalancaEmExecucao>(FPasta, "/bin/sh", FIni, opcoes);
  ASSERT_TRUE(balanca->EsperarNoRegistro("porta aberta: COM1")) << balanca->Registro();

  // Some 150 bytes of log per request: 4,000 requests are far beyond what
  // the pipe and the log's queue together hold.
  constexpr int Rodadas = 40;
  constexpr int PorRodada = 100;
  const std::string pedidos(PorRodada, '\x05');
  std::string esperado;
  for (int i = 0; i < PorRodada; ++i)
    esperado += Quadro("01000");
  for (int rodada = 0; rodada < Rodadas; ++rodada) {
    ASSERT_TRUE(FHost.Escrever(pedidos)) << rodada;
    ASSERT_EQ(FHost.LerAte(esperado.size()), esperado) << "round " << rodada;
  }
  EXPECT_EQ(balanca->Estado("pedidos_respondidos"), std::to_string(Rodadas * PorRodada));
  const std::string descartadas = balanca->Estado("linhas_descartadas");
  ASSERT_FALSE(descartadas.empty());
  EXPECT_GT(std::stoull(descartadas), 0u);
  ::close(leitor);
}

} // namespace
