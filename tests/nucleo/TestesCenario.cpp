/*
 * Checks how scenario text becomes an ordered list of steps and how a player hands those steps
 * out. The first two tests feed text to LerCenario with a small validator, looking at the parsed
 * steps or at the exact refusal message. The others pass the parsed steps to TReproducaoDoCenario
 * and advance it by elapsed milliseconds, by request number, or both. A player keeps its position
 * between calls, so the order of the calls inside a test matters: each expectation depends on what
 * earlier calls already took.
 */
#include "Cenario.h"

#include <gtest/gtest.h>

using namespace Balanca;

namespace {

// Stands in for the tool's state commands.
std::string Validar(std::string_view AComando) {
  // An empty result means accepted. The space after "peso" is part of the match, so a bare "peso"
  // is refused, while whatever follows the space goes unchecked.
  if (AComando.starts_with("peso ") || AComando == "instavel" ||
      AComando.starts_with("estabilizar "))
    return {};
  return "comando desconhecido: \"" + std::string(AComando) + "\"";
}

// Turns the exception into text so that refusals and acceptances can be compared the same way. An
// exception of another type is not caught here and fails the test.
std::string MotivoDaRecusa(std::string_view ATexto) {
  try {
    LerCenario(ATexto, Validar);
  } catch (const ECenarioInvalido& erro) {
    return erro.what();
  }
  return "aceito";
}

} // namespace

TEST(Cenario, LePassosIgnorandoNotasELinhasEmBranco) {
  // The sample mixes CRLF and LF endings, a tab as separator, trailing spaces and a last line with
  // no line break.
  const auto passos = LerCenario("# a customer places two items\r\n"
                                 "0     peso 0\r\n"
                                 "\n"
                                 "   # indented note\n"
                                 "500   estabilizar 1,234 800\n"
                                 "500\tinstavel  \n"
                                 "4000  estabilizar 2,468 600",
                                 Validar);
  ASSERT_EQ(passos.size(), 4u);
  EXPECT_EQ(passos[0].Ms, 0u);
  EXPECT_EQ(passos[0].Comando, "peso 0");
  EXPECT_EQ(passos[0].Linha, 2);
  EXPECT_EQ(passos[1].Comando, "estabilizar 1,234 800");
  // The validator compares "instavel" for equality, so the two trailing spaces must be gone before
  // it is called.
  EXPECT_EQ(passos[2].Comando, "instavel");
  EXPECT_EQ(passos[2].Linha, 6);
  EXPECT_EQ(passos[3].Ms, 4000u);
}

TEST(Cenario, UmaLinhaRuimRecusaOArquivoDizendoQualEPorque) {
  const std::string tempoInvalido =
      "tempo inválido (esperados milissegundos, ou pN para o N-ésimo pedido)";
  const std::string pedidoInvalido = "pedido inválido (esperado pN, N de 1 em diante)";
  // Each reason is compared whole, so a change in the wording or in the line number breaks its
  // row.
  struct Caso {
    std::string texto;
    std::string motivo;
  } casos[] = {
      {"0 peso 1\n10 pular\n", "linha 2: comando desconhecido: \"pular\""},
      {"0 peso 1\n# nota\n5 peso 2\n3 peso 3\n", "linha 4: tempo 3 antes do passo anterior (5)"},
      // What the line holds is never quoted back.
      {"meio peso 1\n", "linha 1: " + tempoInvalido},
      {"-5 peso 1\n", "linha 1: " + tempoInvalido},
      {"root:$6$segredo:19000:0:99999:7:::\n", "linha 1: " + tempoInvalido},
      {"P3 peso 1\n", "linha 1: " + tempoInvalido},
      // A step by request: pN, N from 1, its own order beside the times'.
      {"p0 peso 1\n", "linha 1: " + pedidoInvalido},
      {"p00 peso 1\n", "linha 1: " + pedidoInvalido},
      {"p2x peso 1\n", "linha 1: " + pedidoInvalido},
      // No digit after the p: a line whose time is missing or mistyped.
      {"peso 1,234\n", "linha 1: " + tempoInvalido},
      {"p peso 1\n", "linha 1: " + tempoInvalido},
      {"pdez peso 1\n", "linha 1: " + tempoInvalido},
      {"p-1 peso 1\n", "linha 1: " + tempoInvalido},
      {"p+1 peso 1\n", "linha 1: " + tempoInvalido},
      {"p10000001 peso 1\n", "linha 1: pedido acima do limite (no máximo p10000000)"},
      {"p99999999999999999999999 peso 1\n",
       "linha 1: pedido acima do limite (no máximo p10000000)"},
      {"p3 peso 1\n0 peso 2\np2 peso 3\n",
       "linha 3: pedido p2 antes do passo por pedido anterior (p3)"},
      {"500 peso 1\np1 peso 2\n400 peso 3\n", "linha 3: tempo 400 antes do passo anterior (500)"},
      {"p4\n", "linha 1: falta o comando depois do pedido"},
      {"p4 pular\n", "linha 1: comando desconhecido: \"pular\""},
      // A day is the limit; past it, up to and beyond what 64 bits hold.
      {"86400001 peso 1\n", "linha 1: tempo acima do limite (no máximo 86400000 ms, um dia)"},
      {"0 peso 1\n9223372036854775808 peso 2\n",
       "linha 2: tempo acima do limite (no máximo 86400000 ms, um dia)"},
      {"18446744073709551615 peso 1\n",
       "linha 1: tempo acima do limite (no máximo 86400000 ms, um dia)"},
      {"99999999999999999999999 peso 1\n",
       "linha 1: tempo acima do limite (no máximo 86400000 ms, um dia)"},
      {"100\n", "linha 1: falta o comando depois do tempo"},
      {"# só notas\n\n", "nenhum passo no cenário"},
      {"", "nenhum passo no cenário"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(MotivoDaRecusa(caso.texto), caso.motivo) << caso.texto;
  // Both limits are inclusive: 86400000 is 24 * 60 * 60 * 1000 and passes, while 86400001 in the
  // table above is refused.
  EXPECT_EQ(MotivoDaRecusa("86400000 peso 1\n"), "aceito");
  EXPECT_EQ(MotivoDaRecusa("p10000000 peso 1\n"), "aceito");
  // A request step after a later time, a time after a later request:
  // each kind is in order against its own kind only.
  EXPECT_EQ(MotivoDaRecusa("5000 peso 1\np2 peso 2\np2 instavel\n5000 peso 3\np1000 peso 4\n"),
            "aceito");
}

TEST(Cenario, ReproducaoEntregaOsPassosNaOrdemQuandoVencem) {
  TReproducaoDoCenario reproducao("dois_itens.txt", LerCenario("0 peso 0\n500 instavel\n500 peso 1\n"
                                                              "4000 peso 2\n",
                                                              Validar));
  EXPECT_EQ(reproducao.ProximoEm(), 0u);
  // The second argument caps how many steps one call returns. With 10 for a scenario of four
  // steps, only the time decides here.
  EXPECT_EQ(reproducao.Vencidos(0, 10).size(), 1u);
  EXPECT_EQ(reproducao.Descrever(), "dois_itens.txt passo 1 de 4");
  EXPECT_TRUE(reproducao.Vencidos(499, 10).empty());
  // A late call still gets what fell due earlier: at 3999 both steps of 500 come out in file
  // order, and the one of 4000 stays.
  const auto juntos = reproducao.Vencidos(3999, 10);
  ASSERT_EQ(juntos.size(), 2u);
  EXPECT_EQ(juntos[0].Comando, "instavel");
  EXPECT_EQ(juntos[1].Comando, "peso 1");
  EXPECT_EQ(reproducao.ProximoEm(), 4000u);
  EXPECT_FALSE(reproducao.Terminado());
  EXPECT_EQ(reproducao.Vencidos(100000, 10).size(), 1u);
  EXPECT_TRUE(reproducao.Terminado());
  // With no timed step left there is no next time at all, rather than a zero, which would mean due
  // at the start.
  EXPECT_FALSE(reproducao.ProximoEm().has_value());
  EXPECT_EQ(reproducao.Descrever(), "dois_itens.txt passo 4 de 4");
}

TEST(Cenario, PassosPorPedidoVencemComOPedidoEPorTempoComOTempo) {
  TReproducaoDoCenario reproducao("misto.txt", LerCenario("0 peso 0\np2 instavel\np2 peso 1\n"
                                                          "1000 peso 2\np4 peso 3\n",
                                                          Validar));
  EXPECT_EQ(reproducao.Vencidos(0, 10).size(), 1u);
  // Request 1 comes before p2, so nothing is due and the position does not move.
  EXPECT_TRUE(reproducao.VencidosNoPedido(1).empty());
  const auto noSegundo = reproducao.VencidosNoPedido(2);
  ASSERT_EQ(noSegundo.size(), 2u);
  EXPECT_EQ(noSegundo[0].Comando, "instavel");
  EXPECT_EQ(noSegundo[1].Linha, 3);
  // The count covers both kinds of step: one by time plus two by request makes 3 of 5.
  EXPECT_EQ(reproducao.Descrever(), "misto.txt passo 3 de 5");
  // The timer waits only for the timed step; the request steps need none.
  EXPECT_EQ(reproducao.ProximoEm(), 1000u);
  // However late the clock, time releases only timed steps: p4 stays pending, so the scenario is
  // not finished although no next time remains.
  EXPECT_EQ(reproducao.Vencidos(5000, 10).size(), 1u);
  EXPECT_FALSE(reproducao.ProximoEm().has_value());
  EXPECT_FALSE(reproducao.Terminado());
  // A request past the step's own number runs it too: none is skipped.
  EXPECT_EQ(reproducao.VencidosNoPedido(9).size(), 1u);
  EXPECT_TRUE(reproducao.Terminado());
  EXPECT_EQ(reproducao.Descrever(), "misto.txt passo 5 de 5");
}

TEST(Cenario, PassosVencidosJuntosSaemNoMaximoNPorVezEmOrdem) {
  std::string texto;
  for (int i = 0; i < 10; ++i)
    texto += "0 peso " + std::to_string(i) + "\n";
  TReproducaoDoCenario reproducao("juntos.txt", LerCenario(texto, Validar));
  std::vector<std::string> vistos;
  // Ten steps due at 0 leave in batches of 4, 4 and 2. Those over the cap must stay due for the
  // next call at the same time, or the total below would fall short.
  for (std::size_t vez : {4u, 4u, 4u}) {
    const auto lote = reproducao.Vencidos(0, vez);
    EXPECT_LE(lote.size(), vez);
    for (const TPassoDoCenario& passo : lote)
      vistos.push_back(passo.Comando);
  }
  // Stops here on a wrong count, since the loop below indexes ten entries.
  ASSERT_EQ(vistos.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(vistos[static_cast<std::size_t>(i)], "peso " + std::to_string(i));
  EXPECT_TRUE(reproducao.Terminado());
}
