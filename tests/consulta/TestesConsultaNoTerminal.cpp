// The real balanca-consulta against a pseudo-terminal on which the test
// plays the scale.

#include "ParVirtual.h"
#include "PastaDeTeste.h"
#include "Processo.h"
#include "Protocolo.h"
#include "TempoDaResposta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;
using namespace Balanca::Testes;

namespace {

// Runs the real program as a child process and checks its exit status, standard output and
// standard error against literal text. In the fixture's tests the order is fixed: Consultar starts
// the program on the device end, AguardarPedido takes its request byte, the test writes a reply
// (or withholds it), and Fim collects the result. A reply must follow its request, since bytes
// already queued when the program asks are expected to be ignored. TrocarTempo fixes the measured
// time before text is compared. ConsultaSemBalanca needs no pair, as it covers only help, bad
// arguments and unusable devices.
const std::string Executavel = BALANCA_CONSULTA_EXECUTAVEL;
// One-character strings, not chars, so that Stx + "01000" + Etx concatenates into a frame: 02 30
// 31 30 30 30 03.
const std::string Stx(1, Balanca::STX);
const std::string Etx(1, Balanca::ETX);
constexpr auto LimiteDoPedido = 10s;

// The test plays the scale on the host's end of the pair; the device end,
// kept raw, is what the program opens, and stays up between two runs.
class ConsultaNoTerminal : public testing::Test {
protected:
  // Raw from the start matters: a line that echoed would send the test's own replies back to the
  // host's end, where they would be read as requests.
  TParBloqueante FBalanca{TLadoDoDispositivo::MantidoCru};

  // The program's output is captured for Aguardar. Keep the returned pointer for the whole
  // exchange: destroying it kills a child that still runs.
  std::unique_ptr<TProcesso> Consultar(const std::vector<std::string>& AOpcoes) {
    std::vector<std::string> comando{Executavel, FBalanca.CaminhoDoDispositivo()};
    comando.insert(comando.end(), AOpcoes.begin(), AOpcoes.end());
    return std::make_unique<TProcesso>(comando, std::vector<std::string>{}, true);
  }

  // Waits for the program's request; the byte must be the ENQ and nothing else.
  void AguardarPedido() {
    // Takes one byte at most, so a surplus byte stays queued for the next AguardarPedido or for
    // NadaMaisFoiPedido to find.
    const std::string byte = FBalanca.LerAte(1, LimiteDoPedido);
    ASSERT_FALSE(byte.empty()) << "no request arrived";
    ASSERT_EQ(byte, "\x05");
  }

  // Does not wait, so call it after Fim: once the program has ended, whatever it sent is already
  // there to read.
  void NadaMaisFoiPedido() { EXPECT_EQ(FBalanca.LerOQueHa(), ""); }
};

// A child still running after 30 s is killed and reported as -1, which no test here expects.
TResultado Fim(TProcesso& AConsulta) {
  return AConsulta.Aguardar(30s);
}

} // namespace

TEST_F(ConsultaNoTerminal, MostraOPesoRespondido) {
  const auto consulta = Consultar({});
  AguardarPedido();
  ASSERT_TRUE(FBalanca.Escrever(Stx + "01000" + Etx));
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n");
  EXPECT_EQ(fim.Erros, "");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, SemRespostaNoPrazoSaiComUm) {
  const auto consulta = Consultar({"--timeout", "300"});
  AguardarPedido();
  // The request was read but gets no reply. The timeout message is expected on standard output,
  // with exit status 1.
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(fim.Saida, "1: sem resposta em 300 ms | nada recebido\n");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, QuadroIncompletoMostraOQueChegou) {
  const auto consulta = Consultar({});
  AguardarPedido();
  // Without the ETX the frame never completes, so the program waits out its limit, 2000 ms as no
  // --timeout is given, and then shows the three bytes that came.
  ASSERT_TRUE(FBalanca.Escrever(Stx + "01"));
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(fim.Saida, "1: sem resposta em 2000 ms | recebido: 02 30 31\n");
}

TEST_F(ConsultaNoTerminal, RespostaAntigaNaFilaNaoContaComoResposta) {
  // Left from an earlier exchange before the program even started.
  ASSERT_TRUE(FBalanca.Escrever(Stx + "99999" + Etx));
  const auto consulta = Consultar({"--vezes", "2", "--intervalo", "0"}); // the Portuguese names
  AguardarPedido();
  ASSERT_TRUE(FBalanca.Escrever(Stx + "IIIII" + Etx));
  AguardarPedido();
  ASSERT_TRUE(FBalanca.Escrever(Stx + "01000" + Etx));
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: 02 49 49 49 49 49 03 | peso instável | T ms\n"
                                    "2: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, UmPedidoSemRespostaBastaParaSairComUm) {
  // The 1000 ms limit works both ways: the test sits through it once for the first request, and
  // must answer the second request within it.
  const auto consulta = Consultar({"--count", "2", "--interval", "0", "--timeout", "1000"});
  AguardarPedido();
  AguardarPedido(); // the first one timed out unanswered
  ASSERT_TRUE(FBalanca.Escrever(Stx + "SSSSS" + Etx));
  const TResultado fim = Fim(*consulta);
  // The later reply does not clear the earlier failure: one answered request out of two still ends
  // in status 1.
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: sem resposta em 1000 ms | nada recebido\n"
                                    "2: 02 53 53 53 53 53 03 | sobrepeso | T ms\n");
}

TEST_F(ConsultaNoTerminal, BalancaQueSomeEncerraAEsperaNaHora) {
  // A deadline far beyond the child's limit: only the hang-up can end it.
  const auto consulta = Consultar({"--timeout", "600000"});
  // Once the request has come, the program has the port open, so the hang-up meets it after it has
  // asked and not while it is starting.
  AguardarPedido();
  FBalanca.FecharHost();
  // Fim allows 30 s against the program's 600 s, so a missed hang-up would show as status -1
  // instead of 1.
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_NE(fim.Erros.find("a outra ponta de " + FBalanca.CaminhoDoDispositivo() + " fechou"),
            std::string::npos)
      << fim.Erros;
}

TEST_F(ConsultaNoTerminal, EsperaFalhaQuandoAlgumaCargaDifere) {
  // The comparison is by payload text, not by weight: 7318 differs from 07318. A reply that
  // matches adds no line, as with SSSSS in the last case, and a single mismatch is enough for
  // status 1.
  struct Caso {
    std::vector<std::string> respostas;
    std::string esperado;
    int status;
    std::string saida;
  } casos[] = {
      {{"07318"}, "07318", 0, "1: 02 30 37 33 31 38 03 | peso 7,318 kg | T ms\n"},
      {{"SSSSS"},
       "07318",
       1,
       "1: 02 53 53 53 53 53 03 | sobrepeso | T ms\n"
       "1: diferente do esperado: veio \"SSSSS\", esperado \"07318\"\n"},
      // Four digits are no payload a host expects, though they read as 7318 g.
      {{"7318"},
       "07318",
       1,
       "1: 02 37 33 31 38 03 | carga desconhecida \"7318\" | T ms\n"
       "1: diferente do esperado: veio \"7318\", esperado \"07318\"\n"},
      {{"SSSSS", "01000"},
       "SSSSS",
       1,
       "1: 02 53 53 53 53 53 03 | sobrepeso | T ms\n"
       "2: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n"
       "2: diferente do esperado: veio \"01000\", esperado \"SSSSS\"\n"},
  };
  for (const auto& caso : casos) {
    // The count comes from the list of replies, so the loop below meets exactly one request for
    // each reply.
    const auto consulta = Consultar({"--count", std::to_string(caso.respostas.size()), "--interval",
                                     "0", "--espera", caso.esperado});
    for (const std::string& resposta : caso.respostas) {
      AguardarPedido();
      FBalanca.Escrever(Stx + resposta + Etx);
    }
    const TResultado fim = Fim(*consulta);
    EXPECT_EQ(fim.Status, caso.status) << caso.esperado << fim.Erros;
    EXPECT_EQ(TrocarTempo(fim.Saida), caso.saida);
  }
  NadaMaisFoiPedido();
}

TEST(ConsultaSemBalanca, SaidaParaUsoEDispositivoInvalido) {
  const TPastaTemporaria pasta("consulta");
  // Nothing is created at this path inside the fresh folder, so opening it gives ENOENT. /dev/null
  // does open but is no terminal, hence ENOTTY in the last case.
  const std::string ausente = pasta.Caminho() + "/ttyAusente";
  struct Caso {
    std::vector<std::string> argumentos;
    int status;
    std::vector<std::string> trechosNaSaida;
    std::vector<std::string> trechosNosErros;
  } casos[] = {
      {{"--help"}, 0, {"uso: balanca-consulta DISPOSITIVO"}, {}},
      {{}, 2, {}, {"falta o dispositivo", "uso: balanca-consulta"}},
      {{"/dev/null", "--count", "0"}, 2, {}, {"--count: \"0\"", "uso: balanca-consulta"}},
      {{"/dev/null", "--timeout", "abc"}, 2, {}, {"--timeout: \"abc\""}},
      {{ausente}, 2, {}, {ausente, std::strerror(ENOENT)}},
      {{"/dev/null"}, 2, {}, {"/dev/null", "porta serial", std::strerror(ENOTTY)}},
  };
  for (const auto& caso : casos) {
    const auto descricao = testing::PrintToString(caso.argumentos);
    std::vector<std::string> comando{Executavel};
    comando.insert(comando.end(), caso.argumentos.begin(), caso.argumentos.end());
    const TResultado fim = Executar(comando);
    EXPECT_EQ(fim.Status, caso.status) << descricao;
    for (const auto& trecho : caso.trechosNaSaida)
      EXPECT_NE(fim.Saida.find(trecho), std::string::npos) << descricao << ": " << fim.Saida;
    for (const auto& trecho : caso.trechosNosErros)
      EXPECT_NE(fim.Erros.find(trecho), std::string::npos) << descricao << ": " << fim.Erros;
    // An empty list is a check too: that stream must then stay silent, so help goes only to
    // standard output and errors only to standard error.
    if (caso.trechosNaSaida.empty()) {
      EXPECT_EQ(fim.Saida, "") << descricao;
    }
    if (caso.trechosNosErros.empty()) {
      EXPECT_EQ(fim.Erros, "") << descricao;
    }
  }
}

// --json: one object a request, for a program; the exit status as always.
TEST_F(ConsultaNoTerminal, JsonDaUmObjetoPorPedido) {
  const auto consulta =
      Consultar({"--vezes", "2", "--intervalo", "0", "--tempo-limite", "800", "--espera", "07318", "--json"});
  AguardarPedido();
  ASSERT_TRUE(FBalanca.Escrever(Stx + "07318" + Etx));
  AguardarPedido();
  // The frame lacks its ETX, so the second request counts as unanswered: payload is null, ms
  // equals the 800 ms limit and confere is false.
  ASSERT_TRUE(FBalanca.Escrever(Stx + "07"));
  const TResultado fim = Fim(*consulta);
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  // Parsing the output leaves key order and spacing free, while a missing or extra key, or a line
  // count other than two, fails. Comparing a['ms'] with itself only requires the key; its range is
  // asserted separately.
  const TResultado analise = Executar(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "a, b = [json.loads(l) for l in sys.argv[1].splitlines()]\n"
       "assert a == {'pedido': 1, 'respondido': True, 'bytes': '02 30 37 33 31 38 03',\n"
       "  'payload': '07318', 'significado': 'peso 7,318 kg', 'ms': a['ms'],\n"
       "  'esperado': '07318', 'confere': True}, a\n"
       "assert isinstance(a['ms'], int) and 0 <= a['ms'] < 800, a\n"
       "assert b == {'pedido': 2, 'respondido': False, 'bytes': '02 30 37', 'payload': None,\n"
       "  'significado': None, 'ms': 800, 'esperado': '07318', 'confere': False}, b\n",
       fim.Saida});
  EXPECT_EQ(analise.Status, 0) << analise.Erros << fim.Saida;
}
