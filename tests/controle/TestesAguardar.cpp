// "aguardar" as a pipeline uses it before its first request, and the JSON
// traffic log it asserts on: the real programs, a real pseudo-terminal.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TParBloqueante;
using Balanca::Testes::TProcesso;
using Balanca::Testes::TResultado;

namespace {

// Runs the scale and its control tool as separate processes and judges them by exit status, error
// text, elapsed time and the bytes a host reads. A wait ends with 0 when its condition is met and
// 1 when it is not, while wrong arguments give 2. The fixtures start a scale on a pseudo-terminal
// through TBalancaNoPar, and RegistroJson adds a JSON log to it. Where a wait must already be
// under way, it is started as a TProcesso, the scale is then acted on, and Aguardar collects the
// result.
TEST(Aguardar, SemBalancaSaiComUmDepoisDoTempoDizendoPorQue) {
  TPastaDeTeste pasta("aguardar");
  UsarRuntime(pasta.Runtime());
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  // The settings file is there and readable, but no scale is started for it, so the missing scale
  // is what the wait has to report.
  GravarBytes(ini, "[PORTAS]\nCOM1=/dev/null\n");
  const auto inicio = std::chrono::steady_clock::now();
  const TResultado fim = Controlar({"--ini", ini, "aguardar", "1"});
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 1s);
  EXPECT_NE(fim.Erros.find("nenhuma balança em execução para " + ini), std::string::npos)
      << fim.Erros;
}

TEST(Aguardar, SegundosInvalidosSaoErroDeUso) {
  // One value for each way to be wrong: negative, not a number, a fraction, and above the accepted
  // range. Status 2 rather than 1 shows that the argument is judged before any scale is looked
  // for.
  for (const char* segundos : {"-1", "dez", "1.5", "3601"}) {
    const TResultado fim = Controlar({"--ini", "/nada.INI", "aguardar", segundos});
    EXPECT_EQ(fim.Status, 2) << segundos;
    EXPECT_NE(fim.Erros.find("segundos inválidos"), std::string::npos) << fim.Erros;
  }
}

TEST(Aguardar, EsperaUmaBalancaQueAindaVaiComecar) {
  TPastaDeTeste pasta("aguardar");
  UsarRuntime(pasta.Runtime());
  TParBloqueante host;
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  GravarBytes(ini, "[PORTAS]\nCOM1=" + host.CaminhoDoDispositivo() + "\n");
  // Started before the scale on purpose: the wait has to outlast the time in which there is
  // nothing to connect to.
  TProcesso aguardar({BALANCA_CONTROLE_EXECUTAVEL, "--ini", ini, "aguardar", "120"}, {}, true);
  TBalancaEmExecucao balanca(pasta, BALANCA_VIRTUAL_EXECUTAVEL, ini, {"--ini", ini, "--sem-janela"});
  const TResultado fim = aguardar.Aguardar(120s);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_TRUE(host.Escrever("\x05"));
  // Seven bytes are a whole weight reply: 02, five digits, 03. The explicit size_t selects the
  // LerAte that counts bytes, not the one that takes a predicate.
  EXPECT_EQ(host.LerAte(std::size_t{7}), Quadro("01000"));
}

class AguardarNoPar : public TBalancaNoPar {
protected:
  AguardarNoPar() : TBalancaNoPar({}, "aguardar") {}
};

TEST_F(AguardarNoPar, PortaBoaSaiComZeroEOProximoEnqERespondido) {
  const TResultado fim = FBalanca->Controlar({"aguardar", "30"});
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(FBalanca->Estado("porta_aberta"), "sim");
  // Sent straight after the wait, with no pause or retry: status 0 has to mean that the very next
  // request is answered.
  EXPECT_TRUE(FHost.Escrever("\x05"));
  EXPECT_EQ(FHost.LerAte(std::size_t{7}), Quadro("01000"));
}

TEST_F(AguardarNoPar, PortaQueNaoAbreSaiComUmNomeandoODispositivo) {
  ASSERT_EQ(FBalanca->Controlar({"porta", "COM3"}).Status, 0);
  // Choosing the port succeeds even though its device is missing; the failure shows only here,
  // when monitoring tries to open it.
  EXPECT_EQ(FBalanca->Controlar({"monitorar", "liga"}).Status, 1);
  const auto inicio = std::chrono::steady_clock::now();
  const TResultado fim = FBalanca->Controlar({"aguardar", "1"});
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  // A missing device may still appear, so the whole second has to be used up before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 1s);
  const std::string dispositivo = (FPasta.Caminho() / "nada").string();
  for (const std::string& trecho :
       {std::string("não ficou pronta em 1 s"), "a porta COM3 (" + dispositivo + ") não abriu",
        std::string("Ocorreu o seguinte erro: ")})
    EXPECT_NE(fim.Erros.find(trecho), std::string::npos) << trecho << " in: " << fim.Erros;
  EXPECT_EQ(fim.Erros.find("\r"), std::string::npos) << fim.Erros;
}

// aguardar pedidos N: status 0 once N requests have been answered since the
// tool started; until then the count is the reason.
TEST_F(AguardarNoPar, PedidosEsperaOsPedidosRespondidos) {
  // The first number is the count of requests, the second the limit in seconds. The host has sent
  // nothing yet, hence 0 of 2.
  const TResultado antes = FBalanca->Controlar({"aguardar", "pedidos", "2", "1"});
  EXPECT_EQ(antes.Status, 1) << antes.Erros;
  EXPECT_NE(antes.Erros.find("0 de 2 pedidos respondidos"), std::string::npos) << antes.Erros;
  TProcesso aguardar({BALANCA_CONTROLE_EXECUTAVEL, "--ini", FIni, "aguardar", "pedidos", "2", "60"},
                     {}, true);
  // The count runs from the start of the tool, so it does not matter whether the waiting process
  // connects before or after these requests. Each reply is read before the next request goes out.
  for (int pedido = 0; pedido < 2; ++pedido) {
    EXPECT_TRUE(FHost.Escrever("\x05"));
    EXPECT_EQ(FHost.LerAte(std::size_t{7}), Quadro("01000"));
  }
  const TResultado fim = aguardar.Aguardar(60s);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
}

// aguardar cenario: 0 once the scenario started last has run its last step;
// 1 at once when none was started, or when it was stopped before its end.
TEST_F(AguardarNoPar, CenarioEsperaOUltimoPassoOuDesisteLogo) {
  const auto inicio = std::chrono::steady_clock::now();
  const TResultado semCenario = FBalanca->Controlar({"aguardar", "cenario", "30"});
  EXPECT_EQ(semCenario.Status, 1);
  EXPECT_NE(semCenario.Erros.find("nenhum cenário foi iniciado"), std::string::npos)
      << semCenario.Erros;
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s) << "it waited out its 30 s";

  const std::string curto = (FPasta.Caminho() / "curto.txt").string();
  // The last step leaves a weight different from the first, so the reading of 2,500 below proves
  // that the wait did not return after step one.
  GravarBytes(curto, "0 peso 1\n300 peso 2,5\n");
  ASSERT_EQ(FBalanca->Controlar({"cenario", curto}).Status, 0);
  const TResultado terminou = FBalanca->Controlar({"aguardar", "cenario", "30"});
  EXPECT_EQ(terminou.Status, 0) << terminou.Erros;
  EXPECT_EQ(FBalanca->Estado("leitura"), "2,500");

  const std::string longo = (FPasta.Caminho() / "longo.txt").string();
  // The second step lies 2000 times as far out as the 300 above, so the stop arrives long before
  // the scenario could end by itself.
  GravarBytes(longo, "0 peso 1\n600000 peso 2\n");
  ASSERT_EQ(FBalanca->Controlar({"cenario", longo}).Status, 0);
  ASSERT_EQ(FBalanca->Controlar({"cenario", "parar"}).Status, 0);
  const TResultado parado = FBalanca->Controlar({"aguardar", "cenario", "30"});
  EXPECT_EQ(parado.Status, 1);
  EXPECT_NE(parado.Erros.find("parado antes do último passo"), std::string::npos) << parado.Erros;
}

// Waiting cannot help once the tool has ended: aguardar says so within a
// second, with the last error the tool told of, whatever time was left.
TEST_F(AguardarNoPar, BalancaQueTerminaEncerraAEsperaLogo) {
  // No request is sent in this test, so the count of 1000 cannot be reached and only the end of
  // the scale can cut the 120 s short.
  TProcesso aguardar({BALANCA_CONTROLE_EXECUTAVEL, "--ini", FIni, "aguardar", "pedidos", "1000", "120"},
                     {}, true);
  // The scale must have received the wait before it is ended; otherwise the process could find no
  // scale at all and report that instead.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("comando de controle: aguardar")) << FBalanca->Registro();
  const auto fimDaBalanca = std::chrono::steady_clock::now();
  // FBalanca is empty from here on, so nothing below may use it. The clock was read before this
  // line, so the shutdown counts towards the 30 s.
  FBalanca.reset(); // SIGTERM, as a user ends it
  const TResultado fim = aguardar.Aguardar(60s);
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_NE(fim.Erros.find("terminou"), std::string::npos) << fim.Erros;
  EXPECT_LT(std::chrono::steady_clock::now() - fimDaBalanca, 30s) << "it waited out its 120 s";
}

// A port that can never be a serial line (here a device that is no
// terminal) ends the wait at once, naming the device; a device that does
// not exist yet is waited for (the test above, PortaQueNaoAbre...).
TEST_F(AguardarNoPar, PortaQueNaoESerialEncerraAEsperaLogo) {
  ASSERT_EQ(FBalanca->Controlar({"porta", "COM2"}).Status, 0);
  // The status is left unchecked, since the verdict on the port is taken from the wait below.
  FBalanca->Controlar({"monitorar", "liga"});
  const auto inicio = std::chrono::steady_clock::now();
  const TResultado fim = FBalanca->Controlar({"aguardar", "60"});
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 30s) << "it waited out its 60 s";
  EXPECT_NE(fim.Erros.find("COM2 (/dev/null) não pode servir de porta serial"), std::string::npos)
      << fim.Erros;
}

TEST(Aguardar, PedidosSemNumeroOuArgumentosDemaisSaoErroDeUso) {
  // In turn: count missing, count not a number, one word too many after the seconds of cenario,
  // and one too many after the count and seconds of pedidos.
  for (const std::vector<std::string>& palavras :
       std::vector<std::vector<std::string>>{{"pedidos"}, {"pedidos", "x"}, {"cenario", "1", "2"},
                                             {"pedidos", "3", "1", "2"}}) {
    std::vector<std::string> argumentos = {"--ini", "/nada.INI", "aguardar"};
    argumentos.insert(argumentos.end(), palavras.begin(), palavras.end());
    const TResultado fim = Controlar(argumentos);
    EXPECT_EQ(fim.Status, 2) << testing::PrintToString(palavras) << ": " << fim.Erros;
  }
}

class RegistroJson : public TBalancaNoPar {
protected:
  // Json() is called while the base class is still to be built, so it has to be static and cannot
  // use the fixture's folder, which does not exist yet.
  RegistroJson() : TBalancaNoPar({"--log-json", Json()}, "json") {}
  static std::string Json() { return (std::filesystem::temp_directory_path() / Nome()).string(); }
  static std::string Nome() {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, which is why the destructor removes the file.
    return "balanca-json-" + std::to_string(::getpid()) + ".jsonl";
  }
  ~RegistroJson() override { std::filesystem::remove(Json()); }
};

TEST_F(RegistroJson, CadaLinhaEJsonEOsQuadrosEnviadosEstaoNela) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "7,318"}).Status, 0);
  EXPECT_TRUE(FHost.Escrever("\x05"));
  EXPECT_EQ(FHost.LerAte(std::size_t{7}), Quadro("07318"));
  // The weight 7,318 travels as the digits 07318, logged in hex as 30 37 33 31 38 between 02 and
  // 03.
  const std::string enviado = "\"tipo\":\"enviado\",\"bytes\":\"02 30 37 33 31 38 03\"";
  // Another process writes the log, so the host may have its reply before the line can be read;
  // hence polling instead of a single look.
  ASSERT_TRUE(Balanca::Testes::EsperarAte(
      [&] { return LerBytes(Json()).find(enviado) != std::string::npos; }, 30s))
      << LerBytes(Json());
  // Every line is one JSON object with every field, and a line is whole.
  const TResultado analise = Balanca::Testes::Executar(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "campos = {'momento', 'tipo', 'bytes', 'significado', 'causa', 'origem', 'gramas'}\n"
       "linhas = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
       "assert linhas[-1] == '', 'a last line without its line break'\n"
       "for linha in linhas[:-1]:\n"
       "    objeto = json.loads(linha)\n"
       "    assert set(objeto) == campos, linha\n"
       "    assert len(objeto['momento']) == 23, linha\n"
       "    assert objeto['gramas'] is None or type(objeto['gramas']) is int, linha\n"
       "print(len(linhas) - 1)\n",
       Json()});
  // A failed assert makes Python exit with a status other than 0 and leaves the offending line in
  // Erros.
  EXPECT_EQ(analise.Status, 0) << analise.Erros;
  const std::string json = LerBytes(Json());
  // The fragments also fix the order of the fields. A sent weight carries its grams as a number,
  // 7318, while a command has null there even when it names a weight.
  for (const std::string& trecho :
       {enviado + ",\"significado\":\"peso 7,318 kg\",\"causa\":\"pedido de peso\",\"origem\":\"monitor\","
                  "\"gramas\":7318}",
        std::string("\"tipo\":\"comando\",\"bytes\":\"\",\"significado\":\"peso 7,318\",\"causa\":\"\","
                    "\"origem\":\"controle\",\"gramas\":null}"),
        std::string("\"tipo\":\"recebido\",\"bytes\":\"05\",\"significado\":\"pedido de peso\"")})
    EXPECT_NE(json.find(trecho), std::string::npos) << trecho << " in:\n" << json;
}

TEST_F(RegistroJson, TrafegoJsonSegueOsMesmosObjetos) {
  TProcesso seguidor({BALANCA_CONTROLE_EXECUTAVEL, "--ini", FIni, "trafego", "--json"}, {}, true);
  // The follower has to be connected before the overload is sent, or the object could pass before
  // anyone follows.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("comando de controle: trafego --json"))
      << FBalanca->Registro();
  // The host sends no request here; the command alone makes the scale send a frame.
  ASSERT_EQ(FBalanca->Controlar({"sobrepeso"}).Status, 0);
  const std::string objeto =
      "\"tipo\":\"enviado\",\"bytes\":\"02 53 53 53 53 53 03\",\"significado\":\"sobrepeso\"";
  ASSERT_TRUE(Balanca::Testes::EsperarAte(
      [&] { return LerBytes(Json()).find(objeto) != std::string::npos; }, 30s));
  // The scale is still running, so the follower is given two seconds before its output is
  // examined.
  const TResultado seguido = seguidor.Aguardar(2s);
  EXPECT_NE(seguido.Saida.find(objeto), std::string::npos) << seguido.Saida;
  // The same line as the file's, moment included.
  std::istringstream linhas(seguido.Saida);
  std::string linha;
  // The condition does all the work: it stops at the first match, before another line is read, so
  // linha still holds the matching one.
  while (std::getline(linhas, linha) && linha.find(objeto) == std::string::npos) {
  }
  // getline dropped the line break. Putting it back makes the match reach the end of the line in
  // the file, so extra text after it would fail.
  EXPECT_NE(LerBytes(Json()).find(linha + "\n"), std::string::npos) << linha;
}

} // namespace
