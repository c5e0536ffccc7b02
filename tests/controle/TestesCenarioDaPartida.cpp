// A scenario named on the command line (--cenario), as a CI job starts the
// scale beside its host: played from the moment monitoring is on and the
// port open, refused before anything starts, and with
// --terminar-com-cenario a run that ends by itself once the host has had
// every reply. The real program, a real pseudo-terminal for the host.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TParBloqueante;
using Balanca::Testes::TProcesso;
using Balanca::Testes::TResultado;

namespace {

const std::string Etx = "\x03";
// A start and an end on a loaded machine, far past what either takes.
constexpr auto PrazoGeneroso = 60s;

std::string IniDoPar(const TParBloqueante& AHost) {
  return "[PORTAS]\nCOM1=" + AHost.CaminhoDoDispositivo() + "\n";
}

// --- Refused before anything starts -----------------------------------------

TEST(CenarioDaPartida, RecusadoAntesDeTudoComSaida2EOMotivo) {
  TPastaDeTeste pasta("cenario-recusado");
  UsarRuntime(pasta.Runtime());
  TParBloqueante host;
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  GravarBytes(ini, IniDoPar(host));
  const std::string ruim = (pasta.Caminho() / "ruim.txt").string();
  GravarBytes(ruim, "0 peso 1\np0 peso segredo\n");
  const std::string foraDeOrdem = (pasta.Caminho() / "ordem.txt").string();
  GravarBytes(foraDeOrdem, "p3 peso 1\np2 peso 2\n");
  const std::string bom = (pasta.Caminho() / "bom.txt").string();
  GravarBytes(bom, "p1 peso 1\n");
  const std::string nenhum = (pasta.Caminho() / "nenhum.txt").string();
  const std::string registro = (pasta.Caminho() / "trafego.log").string();
  struct Caso {
    std::vector<std::string> opcoes;
    std::string motivo;
  } casos[] = {
      {{"--sem-janela", "--cenario", ruim},
       "--cenario: cenário recusado, nada foi tocado: " + ruim + ": linha 2: pedido inválido"},
      {{"--cenario", ruim, "--monitorar"}, "linha 2: pedido inválido"},
      {{"--sem-janela", "--cenario", foraDeOrdem, "--terminar-com-cenario"},
       "linha 2: pedido p2 antes do passo por pedido anterior (p3)"},
      {{"--sem-janela", "--cenario", nenhum}, nenhum + ": No such file or directory"},
      {{"--cenario", bom, "--terminar-com-cenario"}, "--terminar-com-cenario só com --sem-janela"},
      {{"--sem-janela", "--terminar-com-cenario"}, "--terminar-com-cenario precisa de --cenario"},
  };
  for (const Caso& caso : casos) {
    std::vector<std::string> comando{BALANCA_VIRTUAL_EXECUTAVEL, "--ini", ini, "--log", registro};
    comando.insert(comando.end(), caso.opcoes.begin(), caso.opcoes.end());
    TProcesso balanca(comando, {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"}, true);
    const TResultado fim = balanca.Aguardar(PrazoGeneroso);
    EXPECT_EQ(fim.Status, 2) << caso.motivo << "\n" << fim.Erros;
    EXPECT_NE(fim.Erros.find(caso.motivo), std::string::npos) << fim.Erros;
    EXPECT_EQ(fim.Erros.find("segredo"), std::string::npos) << fim.Erros;
    // Nothing started: no log opened, no port, no channel.
    EXPECT_FALSE(fs::exists(registro)) << caso.motivo;
    EXPECT_FALSE(host.LinhaConfigurada()) << caso.motivo;
  }
}

// --- Played from the moment monitoring is on and the port open --------------

struct TFaceComCenario {
  std::string Nome;
  std::vector<std::string> Opcoes;
  bool LigarPeloControle; // monitoring off at start: the scenario waits for it
};

// The case's name in the test's description, not its bytes.
void PrintTo(const TFaceComCenario& AFace, std::ostream* ASaida) {
  *ASaida << AFace.Nome;
}

class CenarioDaPartidaNaFace : public ::testing::TestWithParam<TFaceComCenario> {};

TEST_P(CenarioDaPartidaNaFace, TocaDesdeQueAMonitoracaoEAPortaEstaoProntas) {
  const TFaceComCenario& face = GetParam();
  TPastaDeTeste pasta("cenario-" + face.Nome);
  TParBloqueante host(Balanca::Testes::TLadoDoDispositivo::MantidoCru);
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n" + IniDoPar(host));
  const std::string cenario = (pasta.Caminho() / "pedidos.txt").string();
  GravarBytes(cenario, "p1 peso 1,110\np2 peso 2,220\n");
  std::vector<std::string> opcoes{"--ini", ini, "--cenario", cenario};
  opcoes.insert(opcoes.end(), face.Opcoes.begin(), face.Opcoes.end());
  TBalancaEmExecucao balanca(pasta, BALANCA_VIRTUAL_EXECUTAVEL, ini, opcoes);
  // A job's wait for the scenario's end, begun before it may start: it
  // waits for it rather than finding none.
  TProcesso aguardar({BALANCA_CONTROLE_EXECUTAVEL, "--ini", ini, "aguardar", "cenario", "120"}, {},
                     true);
  if (face.LigarPeloControle) {
    // Checked, and waiting at step 0: nothing plays while monitoring is off.
    EXPECT_EQ(balanca.Estado("cenario"), cenario + " passo 0 de 2");
    const TResultado ligar = balanca.Controlar({"monitorar", "liga"});
    ASSERT_EQ(ligar.Status, 0) << ligar.Erros;
  }
  ASSERT_TRUE(balanca.EsperarNoRegistro("cenario: " + cenario + " começa")) << balanca.Registro();
  const auto pedir = [&] {
    EXPECT_TRUE(host.Escrever("\x05"));
    return host.LerAte([](const std::string& ALido) { return ALido.ends_with(Etx); },
                       PrazoGeneroso);
  };
  EXPECT_EQ(pedir(), Quadro("01110"));
  EXPECT_EQ(pedir(), Quadro("02220"));
  EXPECT_EQ(balanca.Estado("cenario"), cenario + " passo 2 de 2 (terminado)");
  const TResultado fimDaEspera = aguardar.Aguardar(PrazoGeneroso);
  EXPECT_EQ(fimDaEspera.Status, 0) << fimDaEspera.Erros;
  // It played once: the tool goes on as a scale.
  EXPECT_EQ(pedir(), Quadro("02220"));
}

INSTANTIATE_TEST_SUITE_P(Faces, CenarioDaPartidaNaFace,
                         ::testing::Values(TFaceComCenario{"SemJanela", {"--sem-janela"}, false},
                                           TFaceComCenario{"Janela", {"--monitorar"}, false},
                                           TFaceComCenario{"JanelaSemMonitorar", {}, true}),
                         [](const ::testing::TestParamInfo<TFaceComCenario>& AInfo) {
                           return AInfo.param.Nome;
                         });

// --- A one-shot run -----------------------------------------------------------

// The tick (false) or immediate replies (true).
class RodadaUnica : public ::testing::TestWithParam<bool> {};

TEST_P(RodadaUnica, TerminaComOCenarioDepoisDeTodasAsRespostas) {
  // What a CI job runs beside its host: the tool ends by itself, status 0,
  // once the last step has run and its reply, held back by a fault, has
  // gone out; the host reads every reply, the last one included.
  TPastaDeTeste pasta("rodada-unica");
  UsarRuntime(pasta.Runtime());
  TParBloqueante host(Balanca::Testes::TLadoDoDispositivo::MantidoCru);
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  // No port saved: the one in use is saved at the end, as on SIGTERM.
  GravarBytes(ini, IniDoPar(host));
  const std::string cenario = (pasta.Caminho() / "c.txt").string();
  GravarBytes(cenario, "0  peso 1,500\n"
                       "p2 peso 2,000\n"
                       "p3 falha atraso 400\n"
                       "p3 peso 3,000\n");
  const std::string registro = (pasta.Caminho() / "trafego.log").string();
  std::vector<std::string> comando{BALANCA_VIRTUAL_EXECUTAVEL,
                                   "--sem-janela",
                                   "--ini",
                                   ini,
                                   "--log",
                                   registro,
                                   "--cenario",
                                   cenario,
                                   "--terminar-com-cenario"};
  if (GetParam())
    comando.push_back("--resposta-imediata");
  TProcesso balanca(comando, {"LC_ALL=pt_BR.UTF-8"}, true);
  ASSERT_TRUE(Balanca::Testes::EsperarAte(
      [&] { return LerBytes(registro).find("porta aberta: COM1") != std::string::npos; },
      PrazoGeneroso))
      << LerBytes(registro);
  std::vector<std::string> lidos;
  for (int pedido = 1; pedido <= 3; ++pedido) {
    ASSERT_TRUE(host.Escrever("\x05"));
    lidos.push_back(
        host.LerAte([](const std::string& ALido) { return ALido.ends_with(Etx); }, PrazoGeneroso));
  }
  EXPECT_EQ(lidos, (std::vector<std::string>{Quadro("01500"), Quadro("02000"), Quadro("03000")}));
  const TResultado fim = balanca.Aguardar(PrazoGeneroso);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  const std::string log = LerBytes(registro);
  EXPECT_NE(log.find("| falha: atraso"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(" fim\n")) << log;
  EXPECT_NE(LerBytes(ini).find("PortaComunicacao=COM1"), std::string::npos) << LerBytes(ini);
  // Nothing more came after the last reply.
  EXPECT_EQ(host.LerOQueHa(), "");
}

INSTANTIATE_TEST_SUITE_P(Modos, RodadaUnica, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                           return AInfo.param ? std::string("RespostaImediata")
                                              : std::string("Tick");
                         });

} // namespace
