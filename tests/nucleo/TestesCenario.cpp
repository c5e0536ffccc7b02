#include "Cenario.h"

#include <gtest/gtest.h>

using namespace Balanca;

namespace {

// Stands in for the tool's state commands.
std::string Validar(std::string_view AComando) {
  if (AComando.starts_with("peso ") || AComando == "instavel" ||
      AComando.starts_with("estabilizar "))
    return {};
  return "comando desconhecido: \"" + std::string(AComando) + "\"";
}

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
  EXPECT_EQ(passos[2].Comando, "instavel");
  EXPECT_EQ(passos[2].Linha, 6);
  EXPECT_EQ(passos[3].Ms, 4000u);
}

TEST(Cenario, UmaLinhaRuimRecusaOArquivoDizendoQualEPorque) {
  struct Caso {
    const char* texto;
    const char* motivo;
  } casos[] = {
      {"0 peso 1\n10 pular\n", "linha 2: comando desconhecido: \"pular\""},
      {"0 peso 1\n# nota\n5 peso 2\n3 peso 3\n", "linha 4: tempo 3 antes do passo anterior (5)"},
      // What the line holds is never quoted back.
      {"meio peso 1\n", "linha 1: tempo inválido (esperados milissegundos)"},
      {"-5 peso 1\n", "linha 1: tempo inválido (esperados milissegundos)"},
      {"root:$6$segredo:19000:0:99999:7:::\n", "linha 1: tempo inválido (esperados milissegundos)"},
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
  EXPECT_EQ(MotivoDaRecusa("86400000 peso 1\n"), "aceito");
}

TEST(Cenario, ReproducaoEntregaOsPassosNaOrdemQuandoVencem) {
  TReproducaoDoCenario reproducao("dois_itens.txt", LerCenario("0 peso 0\n500 instavel\n500 peso 1\n"
                                                              "4000 peso 2\n",
                                                              Validar));
  EXPECT_EQ(reproducao.ProximoEm(), 0u);
  EXPECT_EQ(reproducao.Vencidos(0, 10).size(), 1u);
  EXPECT_EQ(reproducao.Descrever(), "dois_itens.txt passo 1 de 4");
  EXPECT_TRUE(reproducao.Vencidos(499, 10).empty());
  const auto juntos = reproducao.Vencidos(3999, 10);
  ASSERT_EQ(juntos.size(), 2u);
  EXPECT_EQ(juntos[0].Comando, "instavel");
  EXPECT_EQ(juntos[1].Comando, "peso 1");
  EXPECT_EQ(reproducao.ProximoEm(), 4000u);
  EXPECT_FALSE(reproducao.Terminado());
  EXPECT_EQ(reproducao.Vencidos(100000, 10).size(), 1u);
  EXPECT_TRUE(reproducao.Terminado());
  EXPECT_FALSE(reproducao.ProximoEm().has_value());
  EXPECT_EQ(reproducao.Descrever(), "dois_itens.txt passo 4 de 4");
}

TEST(Cenario, PassosVencidosJuntosSaemNoMaximoNPorVezEmOrdem) {
  std::string texto;
  for (int i = 0; i < 10; ++i)
    texto += "0 peso " + std::to_string(i) + "\n";
  TReproducaoDoCenario reproducao("juntos.txt", LerCenario(texto, Validar));
  std::vector<std::string> vistos;
  for (std::size_t vez : {4u, 4u, 4u}) {
    const auto lote = reproducao.Vencidos(0, vez);
    EXPECT_LE(lote.size(), vez);
    for (const TPassoDoCenario& passo : lote)
      vistos.push_back(passo.Comando);
  }
  ASSERT_EQ(vistos.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(vistos[static_cast<std::size_t>(i)], "peso " + std::to_string(i));
  EXPECT_TRUE(reproducao.Terminado());
}
