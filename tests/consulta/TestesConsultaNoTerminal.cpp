// The real balanca-consulta against a pseudo-terminal on which the test
// plays the scale.

#include "ProcessoFilho.h"
#include "Protocolo.h"
#include "TerminalFalso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

using namespace std::chrono_literals;

namespace {

const std::string Executavel = BALANCA_CONSULTA_EXECUTAVEL;
const std::string Stx(1, Balanca::STX);
const std::string Etx(1, Balanca::ETX);
constexpr auto LimiteDoPedido = 10s;

class ConsultaNoTerminal : public testing::Test {
protected:
  TTerminalFalso FBalanca;

  TProcessoFilho Consultar(std::vector<std::string> AOpcoes) {
    AOpcoes.insert(AOpcoes.begin(), FBalanca.CaminhoDoEscravo());
    return TProcessoFilho(Executavel, AOpcoes);
  }

  // Waits for the program's request; the byte must be the ENQ and nothing else.
  void AguardarPedido() {
    const auto byte = FBalanca.LerByte(LimiteDoPedido);
    ASSERT_TRUE(byte.has_value()) << "no request arrived";
    ASSERT_EQ(*byte, '\x05');
  }

  void NadaMaisFoiPedido() { EXPECT_FALSE(FBalanca.LerByte(0ms).has_value()); }
};

// The time varies from run to run; everything else on a line is fixed, so
// "| 12 ms" at a line's end becomes "| T ms".
std::string TrocarTempo(const std::string& ASaida) {
  std::string resultado;
  std::istringstream linhas(ASaida);
  for (std::string linha; std::getline(linhas, linha);) {
    const auto barra = linha.rfind("| ");
    const std::string_view tempo = std::string_view(linha).substr(barra + 2);
    const bool ehTempo =
        barra != std::string::npos && tempo.ends_with(" ms") && tempo.size() > 3 &&
        std::all_of(tempo.begin(), tempo.end() - 3, [](char c) { return c >= '0' && c <= '9'; });
    resultado += (ehTempo ? linha.substr(0, barra) + "| T ms" : linha) + "\n";
  }
  return resultado;
}

} // namespace

TEST_F(ConsultaNoTerminal, MostraOPesoRespondido) {
  TProcessoFilho consulta = Consultar({});
  AguardarPedido();
  FBalanca.Escrever(Stx + "01000" + Etx);
  const TSaidaDoProcesso fim = consulta.Aguardar();
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n");
  EXPECT_EQ(fim.Erros, "");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, SemRespostaNoPrazoSaiComUm) {
  TProcessoFilho consulta = Consultar({"--timeout", "300"});
  AguardarPedido();
  const TSaidaDoProcesso fim = consulta.Aguardar();
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(fim.Saida, "1: sem resposta em 300 ms | nada recebido\n");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, QuadroIncompletoMostraOQueChegou) {
  TProcessoFilho consulta = Consultar({});
  AguardarPedido();
  FBalanca.Escrever(Stx + "01");
  const TSaidaDoProcesso fim = consulta.Aguardar();
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(fim.Saida, "1: sem resposta em 2000 ms | recebido: 02 30 31\n");
}

TEST_F(ConsultaNoTerminal, RespostaAntigaNaFilaNaoContaComoResposta) {
  // Left from an earlier exchange before the program even started.
  FBalanca.Escrever(Stx + "99999" + Etx);
  TProcessoFilho consulta = Consultar({"--count", "2", "--interval", "0"});
  AguardarPedido();
  FBalanca.Escrever(Stx + "IIIII" + Etx);
  AguardarPedido();
  FBalanca.Escrever(Stx + "01000" + Etx);
  const TSaidaDoProcesso fim = consulta.Aguardar();
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: 02 49 49 49 49 49 03 | peso instável | T ms\n"
                                    "2: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n");
  NadaMaisFoiPedido();
}

TEST_F(ConsultaNoTerminal, UmPedidoSemRespostaBastaParaSairComUm) {
  TProcessoFilho consulta = Consultar({"--count", "2", "--interval", "0", "--timeout", "1000"});
  AguardarPedido();
  AguardarPedido(); // the first one timed out unanswered
  FBalanca.Escrever(Stx + "SSSSS" + Etx);
  const TSaidaDoProcesso fim = consulta.Aguardar();
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(TrocarTempo(fim.Saida), "1: sem resposta em 1000 ms | nada recebido\n"
                                    "2: 02 53 53 53 53 53 03 | sobrepeso | T ms\n");
}

TEST_F(ConsultaNoTerminal, EsperaFalhaQuandoAlgumaCargaDifere) {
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
    TProcessoFilho consulta = Consultar({"--count", std::to_string(caso.respostas.size()),
                                         "--interval", "0", "--espera", caso.esperado});
    for (const std::string& resposta : caso.respostas) {
      AguardarPedido();
      FBalanca.Escrever(Stx + resposta + Etx);
    }
    const TSaidaDoProcesso fim = consulta.Aguardar();
    EXPECT_EQ(fim.Status, caso.status) << caso.esperado << fim.Erros;
    EXPECT_EQ(TrocarTempo(fim.Saida), caso.saida);
  }
  NadaMaisFoiPedido();
}

TEST(ConsultaSemBalanca, SaidaParaUsoEDispositivoInvalido) {
  char modelo[] = "/tmp/consulta-XXXXXX";
  ASSERT_NE(::mkdtemp(modelo), nullptr);
  const std::string ausente = std::string(modelo) + "/ttyAusente";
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
    const TSaidaDoProcesso fim = TProcessoFilho(Executavel, caso.argumentos).Aguardar();
    EXPECT_EQ(fim.Status, caso.status) << descricao;
    for (const auto& trecho : caso.trechosNaSaida)
      EXPECT_NE(fim.Saida.find(trecho), std::string::npos) << descricao << ": " << fim.Saida;
    for (const auto& trecho : caso.trechosNosErros)
      EXPECT_NE(fim.Erros.find(trecho), std::string::npos) << descricao << ": " << fim.Erros;
    if (caso.trechosNaSaida.empty()) {
      EXPECT_EQ(fim.Saida, "") << descricao;
    }
    if (caso.trechosNosErros.empty()) {
      EXPECT_EQ(fim.Erros, "") << descricao;
    }
  }
  std::filesystem::remove_all(modelo);
}
