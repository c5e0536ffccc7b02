/*
 * Checks how a payload and the raw bytes of an answer become the text shown to the user.
 * GramasEmQuilos turns digits into kilograms, SignificadoDaCarga gives a payload its meaning, and
 * the report functions join hexadecimal bytes, meaning and time into one line. All are called with
 * plain values and compared as whole strings, so a change of a single space shows.
 */
#include "Protocolo.h"
#include "Relatorio.h"
#include "Significado.h"

#include <gtest/gtest.h>

using namespace Balanca;
using namespace Balanca::Consulta;
using namespace std::string_literals;

namespace {

const std::string Stx(1, Balanca::STX);
const std::string Etx(1, Balanca::ETX);

} // namespace

// The last three digits are the decimals, and extra leading zeros go: "0001000" gives 1,000. The
// row of twenty digits exceeds a 64-bit integer, so the weight has to be handled as text.
TEST(SignificadoDaCarga, PesosEStatus) {
  struct Caso {
    std::string carga;
    std::string significado;
  } casos[] = {
      {"01000", "peso 1,000 kg"},
      {"00000", "peso 0,000 kg"},
      {"00123", "peso 0,123 kg"},
      {"00005", "peso 0,005 kg"},
      {"10000", "peso 10,000 kg"},
      {"99999", "peso 99,999 kg"},
      {"123456", "peso 123,456 kg"},
      {"0001000", "peso 1,000 kg"},
      {"98765432109876543210", "peso 98765432109876543,210 kg"},
      {"IIIII", "peso instável"},
      {"NNNNN", "peso negativo"},
      {"SSSSS", "sobrepeso"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(SignificadoDaCarga(caso.carga), caso.significado) << caso.carga;
}

// An unknown payload is quoted. Quotes and backslashes get a backslash, and bytes outside
// printable ASCII become \x and two capital hex digits, so a carriage return shows as the four
// characters \x0D.
TEST(SignificadoDaCarga, CargaDesconhecidaAparecePorExtenso) {
  struct Caso {
    std::string carga;
    std::string significado;
  } casos[] = {
      {"", R"(carga desconhecida "")"},
      {"1234", R"(carga desconhecida "1234")"}, // a weight has five digits or more
      {"-00123", R"(carga desconhecida "-00123")"},
      {"01,000", R"(carga desconhecida "01,000")"},
      {"IIII", R"(carga desconhecida "IIII")"},
      {"iiiii", R"(carga desconhecida "iiiii")"},
      {"SSSSSS", R"(carga desconhecida "SSSSSS")"},
      {"0100 ", R"(carga desconhecida "0100 ")"},
      {"a\"b\\c", R"(carga desconhecida "a\"b\\c")"},
      {"\r\n\x00\x7F\xE9"s, R"(carga desconhecida "\x0D\x0A\x00\x7F\xE9")"},
  };
  // Labelled with the expected text, since the payload itself may hold a NUL or a line break.
  for (const auto& caso : casos)
    EXPECT_EQ(SignificadoDaCarga(caso.carga), caso.significado) << caso.significado;
}

// Short input is padded, "5" giving 0,005, though SignificadoDaCarga refuses fewer than five
// digits: that rule is not enforced here. Thousands get no separator, so "1234567" gives 1234,567.
TEST(GramasEmQuilos, TresDecimaisComVirgula) {
  struct Caso {
    const char* digitos;
    const char* quilos;
  } casos[] = {
      {"0", "0,000"},      {"5", "0,005"},        {"123", "0,123"},
      {"1000", "1,000"},   {"01000", "1,000"},    {"000000", "0,000"},
      {"10000", "10,000"}, {"100000", "100,000"}, {"1234567", "1234,567"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(GramasEmQuilos(caso.digitos), caso.quilos) << caso.digitos;
}

TEST(Relatorio, BytesEmHexadecimal) {
  EXPECT_EQ(EmHexadecimal(""), "");
  EXPECT_EQ(EmHexadecimal(Stx + "01000" + Etx), "02 30 31 30 30 30 03");
  // Bytes from 80 up are negative where char is signed; FF must still print as two digits and not
  // as a sign-extended number.
  EXPECT_EQ(EmHexadecimal("\x00\x0D\x7F\x80\xAB\xFF"s), "00 0D 7F 80 AB FF");
}

TEST(Relatorio, LinhaDeUmaResposta) {
  EXPECT_EQ(LinhaDeResposta(1, Stx + "01000" + Etx, "01000", 12),
            "1: 02 30 31 30 30 30 03 | peso 1,000 kg | 12 ms");
  // The noise byte 7F stays in the hexadecimal part, while the meaning comes from the payload
  // passed separately.
  EXPECT_EQ(LinhaDeResposta(3, "\x7F" + Stx + "SSSSS" + Etx, "SSSSS", 0),
            "3: 7F 02 53 53 53 53 53 03 | sobrepeso | 0 ms");
}

// With no bytes the line ends in "nada recebido"; with some, it lists them.
TEST(Relatorio, LinhaSemResposta) {
  EXPECT_EQ(LinhaSemResposta(1, 2000, ""), "1: sem resposta em 2000 ms | nada recebido");
  EXPECT_EQ(LinhaSemResposta(2, 300, Stx + "01"), "2: sem resposta em 300 ms | recebido: 02 30 31");
}
