/*
 * Feeds the command-line parser LerArgumentos lists of words, without the program's name, and
 * checks either the TArgumentos it returns or the EArgumentoInvalido it throws. The tables pin
 * down the defaults, both spellings of the options, the bounds of each number and the wording of
 * the complaints. Separate tests cover the options that win over errors elsewhere on the line, and
 * the payload kept as typed. Each call stands alone, so neither cases nor tests depend on their
 * order.
 */
#include "Argumentos.h"

#include <gtest/gtest.h>

using namespace Balanca::Consulta;

// The first row shows the defaults: one request, 1000 ms between requests and 2000 ms to answer.
// Options may stand before or after the device, and take their value from the next word or after
// an equals sign.
TEST(Argumentos, LinhasValidas) {
  // In "--timeout 1 /dev/ttyUSB0 --interval 250" the count stays at its default 1, the interval
  // becomes 250 and the deadline 1. The count may reach 2147483647, the largest signed 32-bit
  // number, and "007" is read in decimal as 7.
  struct Caso {
    std::vector<std::string> argumentos;
    TArgumentos esperado;
  } casos[] = {
      {{"/dev/ttyS0"}, {"/dev/ttyS0", 1, 1000, 2000, false, {}}},
      {{"/dev/pts/3", "--count", "5"}, {"/dev/pts/3", 5, 1000, 2000, false, {}}},
      {{"--count=7", "--interval=0", "--timeout=300", "x"}, {"x", 7, 0, 300, false, {}}},
      {{"--timeout", "1", "/dev/ttyUSB0", "--interval", "250"},
       {"/dev/ttyUSB0", 1, 250, 1, false, {}}},
      {{"a", "--count", "2", "--count", "3"}, {"a", 3, 1000, 2000, false, {}}},
      {{"a", "--count", "2147483647"}, {"a", 2147483647, 1000, 2000, false, {}}},
      {{"a", "--count", "007"}, {"a", 7, 1000, 2000, false, {}}},
      // The Portuguese names, and both names mixed: the last one given wins.
      {{"/dev/pts/3", "--vezes", "5"}, {"/dev/pts/3", 5, 1000, 2000, false, {}}},
      {{"--vezes=7", "--intervalo=0", "--tempo-limite=300", "x"}, {"x", 7, 0, 300, false, {}}},
      {{"--tempo-limite", "1", "a", "--intervalo", "250"}, {"a", 1, 250, 1, false, {}}},
      {{"a", "--count", "2", "--vezes", "3", "--timeout", "9", "--tempo-limite", "8"},
       {"a", 3, 1000, 8, false, {}}},
  };
  for (const auto& caso : casos) {
    const TArgumentos lido = LerArgumentos(caso.argumentos);
    EXPECT_EQ(lido.Dispositivo, caso.esperado.Dispositivo);
    EXPECT_EQ(lido.Quantidade, caso.esperado.Quantidade);
    EXPECT_EQ(lido.IntervaloMs, caso.esperado.IntervaloMs);
    EXPECT_EQ(lido.PrazoMs, caso.esperado.PrazoMs);
    // Both flags are compared with false outright, as no row of this table asks for help or for
    // the version.
    EXPECT_FALSE(lido.Ajuda);
    EXPECT_FALSE(lido.Versao);
  }
}

// Help must win over a missing device and over a bad value that comes earlier: "--count 0 --help"
// returns with Ajuda set, where "a --count 0" throws. A parser that gave up at the first bad
// value, without regard to a later --help, would fail the last row.
TEST(Argumentos, AjudaDispensaODispositivo) {
  for (const auto& argumentos : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"/dev/ttyS0", "--help"}, {"--count", "0", "--help"}})
    EXPECT_TRUE(LerArgumentos(argumentos).Ajuda) << argumentos.front();
}

// The version wins over the same errors as help does, and must not set Ajuda along with it.
TEST(Argumentos, VersaoDispensaODispositivo) {
  for (const auto& argumentos : std::vector<std::vector<std::string>>{
           {"--version"}, {"/dev/ttyS0", "--version"}, {"--vezes", "0", "--version"}}) {
    const TArgumentos lido = LerArgumentos(argumentos);
    EXPECT_TRUE(lido.Versao) << argumentos.front();
    EXPECT_FALSE(lido.Ajuda) << argumentos.front();
  }
  // Here --version comes first and Ajuda must still be set, so the order of the two does not
  // decide.
  EXPECT_TRUE(LerArgumentos({"--version", "--help"}).Ajuda); // help says more
}

// Each row pairs a refused line with a piece of the message. The message must name the option as
// the user typed it, so "--vezes 0" is reported under --vezes and not under --count.
TEST(Argumentos, LinhasInvalidasDizemOQueFalhou) {
  struct Caso {
    std::vector<std::string> argumentos;
    // Searched for inside what(), so the words around it may change freely. The row with a control
    // byte asks for the option's name alone.
    std::string trechoDaMensagem;
  } casos[] = {
      {{}, "falta o dispositivo"},
      {{""}, "falta o dispositivo"},
      {{"--count", "3"}, "falta o dispositivo"},
      {{"a", "b"}, "dispositivo a mais: \"b\""},
      {{"a", "--count"}, "falta o valor de --count"},
      {{"a", "--timeout"}, "falta o valor de --timeout"},
      {{"a", "--count", "0"}, "--count: \"0\""},
      {{"a", "--count", "-1"}, "--count: \"-1\""},
      {{"a", "--count", "+1"}, "--count: \"+1\""},
      {{"a", "--count", "3x"}, "--count: \"3x\""},
      {{"a", "--count", "x3"}, "--count: \"x3\""},
      {{"a", "--count", " 3"}, "--count: \" 3\""},
      {{"a", "--count", "1.5"}, "--count: \"1.5\""},
      {{"a", "--count", ""}, "--count: \"\""},
      {{"a", "--count="}, "--count: \"\""},
      {{"a", "--count", "99999999999"}, "--count: \"99999999999\""},
      {{"a", "--timeout", "0"}, "--timeout: \"0\""},
      {{"a", "--interval", "-5"}, "--interval: \"-5\""},
      {{"a", "--interval", "1e3"}, "--interval: \"1e3\""},
      {{"a", "--vezes"}, "falta o valor de --vezes"},
      {{"a", "--tempo-limite"}, "falta o valor de --tempo-limite"},
      {{"a", "--vezes", "0"}, "--vezes: \"0\""},
      {{"a", "--tempo-limite", "0"}, "--tempo-limite: \"0\""},
      {{"a", "--intervalo", "-5"}, "--intervalo: \"-5\""},
      {{"a", "--tempo", "5"}, "opção desconhecida: --tempo"},
      {{"a", "--verbose"}, "opção desconhecida: --verbose"},
      {{"a", "-c", "3"}, "opção desconhecida: -c"},
      {{"a", "--counts=3"}, "opção desconhecida: --counts=3"},
      {{"a", "--espera"}, "falta o valor de --espera"},
      {{"a", "--espera="}, "--espera: \"\""},
      {{"a", "--espera", "073 18"}, "--espera: \"073 18\""},
      {{"a", "--espera",
        "\x02"
        "07318"},
       "--espera"},
  };
  for (const auto& caso : casos) {
    try {
      LerArgumentos(caso.argumentos);
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and ends the whole test as failed, leaving the later rows untried.
      ADD_FAILURE() << "accepted: " << testing::PrintToString(caso.argumentos);
    } catch (const EArgumentoInvalido& erro) {
      EXPECT_NE(std::string(erro.what()).find(caso.trechoDaMensagem), std::string::npos)
          << erro.what();
    }
  }
}

TEST(Argumentos, ValorZeroDoIntervaloEhAceito) {
  // No pause between requests is a fair wish; no requests or no time to
  // answer is not.
  EXPECT_EQ(LerArgumentos({"a", "--interval", "0"}).IntervaloMs, 0);
  // Zero lies just below the smallest value allowed here: LinhasValidas accepts a deadline of 1.
  EXPECT_THROW(LerArgumentos({"a", "--count", "0"}), EArgumentoInvalido);
  EXPECT_THROW(LerArgumentos({"a", "--timeout", "0"}), EArgumentoInvalido);
}

TEST(Argumentos, EsperaGuardaACargaComoVeio) {
  // Without --espera the optional has no value, which is how the caller can tell that there is
  // nothing to compare. An empty payload can't be mistaken for that, since "--espera=" is refused.
  EXPECT_FALSE(LerArgumentos({"a"}).Esperado.has_value());
  EXPECT_EQ(LerArgumentos({"a", "--espera", "07318"}).Esperado, "07318");
  EXPECT_EQ(LerArgumentos({"--espera=SSSSS", "a"}).Esperado, "SSSSS");
  // Leading zeros are part of the payload: 7318 is not 07318.
  EXPECT_EQ(LerArgumentos({"a", "--espera", "7318"}).Esperado, "7318");
}
