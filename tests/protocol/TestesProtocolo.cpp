/*
 * The tests follow a reading on its way to the wire: recognising the request, turning kilograms
 * into a gram count, choosing the payload for a reading and wrapping it between STX and ETX.
 * Expected values are written out as literals, so an error in one step isn't hidden by computing
 * the expectation with the same code.
 */
#include "Protocolo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Balanca;

namespace {

const TFormatoNumero FormatoVirgula{",", "."};
const TFormatoNumero FormatoPonto{".", ","};

std::string Bytes(std::initializer_list<unsigned char> ALista) {
  return std::string(ALista.begin(), ALista.end());
}

} // namespace

// A request is a chunk of exactly one 0x05 byte. A doubled byte, a CR on either side, or an empty
// chunk is not a request.
TEST(PedidoDePeso, SoUmEnqSozinhoEhPedido) {
  EXPECT_TRUE(EhPedidoDePeso(Bytes({0x05})));
  for (const auto& dados : {Bytes({0x05, 0x05}), Bytes({0x05, 0x0D}), Bytes({0x06}),
                            Bytes({0x0D, 0x05}), std::string()})
    EXPECT_FALSE(EhPedidoDePeso(dados)) << "chunk of " << dados.size() << " bytes";
}

TEST(FormataPeso, TruncaEPreencheSemCortar) {
  struct Caso {
    double quilos;
    const char* esperado;
  } casos[] = {
      {1.0, "01000"},
      {0.123, "00123"},
      {10.0, "10000"},
      {0.0, "00000"},
      {1.2345, "01234"},
      {123.456, "123456"},
      {0.0009, "00000"},
      {99.9999, "99999"},
      {-0.123, "-00123"},
      {-0.0004, "00000"},
      {1e12, "1000000000000000"},
      // Three decimals whose binary form lies just below them keep their
      // grams: 8.043 is 8.04299999... and must not become 8042.
      {8.043, "08043"},
      {1.005, "01005"},
      {2.675, "02675"},
      {4.35, "04350"},
      {0.001, "00001"},
      {-8.043, "-08043"},
      {5e-324, "00000"},
      {9.999, "09999"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(FormataPeso(caso.quilos, 5), caso.esperado) << caso.quilos;
}

// Width 0 means no padding, yet zero still prints one digit; a negative width is refused with an
// exception.
TEST(FormataPeso, OutrasLargurasDeCampo) {
  EXPECT_EQ(FormataPeso(1.0, 0), "1000");
  EXPECT_EQ(FormataPeso(1.0, 8), "00001000");
  EXPECT_EQ(FormataPeso(0.0, 0), "0");
  EXPECT_THROW(FormataPeso(1.0, -1), std::invalid_argument);
}

// The limit applies to the grams, a thousand times the value: 9223372036854776 kg would need
// 9223372036854776000, just past the largest signed 64-bit count, 9223372036854775807.
TEST(FormataPeso, ValorSemContagemEm64BitsEhErro) {
  const double infinito = std::numeric_limits<double>::infinity();
  for (double valor : {std::nan(""), infinito, -infinito, 9.3e15, -9.3e15, 1e300, 9223372036854776.0, -9223372036854776.0})
    EXPECT_THROW(FormataPeso(valor, 5), EConversaoPeso) << valor;
  // The largest counts that still fit are written in full.
  EXPECT_EQ(FormataPeso(9.2e15, 5), "9200000000000000000");
  // Doubles of this size are 2 apart, so this is the neighbour of the refused -9223372036854776.0
  // and tests the limit as closely as possible.
  EXPECT_EQ(FormataPeso(-9223372036854774.0, 5), "-9223372036854774000");
}

// Surrounding spaces, a plus sign and an exponent are accepted, so "1,5e1" is 15 kg and gives
// "15000". A thousands separator makes the text not a number, and a trailing tab does too although
// spaces are dropped. Where FormataPeso would throw, as for "9,3e15", the reading goes out
// unchanged instead.
TEST(CargaDaLeitura, ConformeOFormatoDoUsuario) {
  struct Caso {
    const TFormatoNumero& formato;
    const char* leitura;
    const char* carga;
  } casos[] = {
      {FormatoVirgula, "1,000", "01000"},
      {FormatoVirgula, "0,123", "00123"},
      {FormatoVirgula, "10,000", "10000"},
      {FormatoVirgula, "0,000", "00000"},
      {FormatoVirgula, "7,318", "07318"},
      {FormatoVirgula, "  1,5  ", "01500"},
      {FormatoVirgula, "+1,5", "01500"},
      {FormatoVirgula, "1,5e1", "15000"},
      {FormatoVirgula, "15E-1", "01500"},
      {FormatoVirgula, "2", "02000"},
      {FormatoVirgula, ",5", "00500"},
      {FormatoVirgula, "123,456", "123456"},
      {FormatoPonto, "7.318", "07318"},
      {FormatoPonto, "1.000", "01000"},
      // Not numbers under the format: the reading itself is the payload.
      {FormatoPonto, "1,000", "1,000"},
      {FormatoVirgula, "1.000", "1.000"},
      {FormatoVirgula, "1.000,000", "1.000,000"},
      {FormatoPonto, "1,000.000", "1,000.000"},
      {FormatoVirgula, "IIIII", "IIIII"},
      {FormatoVirgula, "NNNNN", "NNNNN"},
      {FormatoVirgula, "SSSSS", "SSSSS"},
      {FormatoVirgula, "", ""},
      {FormatoVirgula, " ", " "},
      {FormatoVirgula, ",", ","},
      {FormatoVirgula, "1e", "1e"},
      {FormatoVirgula, "1e+", "1e+"},
      {FormatoVirgula, "--1", "--1"},
      {FormatoVirgula, "1 0", "1 0"},
      {FormatoVirgula, "0x10", "0x10"},
      {FormatoVirgula, "inf", "inf"},
      {FormatoVirgula, "nan", "nan"},
      {FormatoVirgula, "1,0\t", "1,0\t"},
      // Weights beyond a 64-bit gram count, and exponents beyond a double.
      {FormatoVirgula, "1e300", "1e300"},
      {FormatoVirgula, "1e400", "1e400"},
      {FormatoVirgula, "9,3e15", "9,3e15"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(CalcularStrAEnviar(caso.leitura, caso.formato), caso.carga)
        << "reading \"" << caso.leitura << "\" with decimal '" << caso.formato.SeparadorDecimal
        << "'";
}

TEST(CargaDaLeitura, SeparadorDeVariosBytes) {
  // Some locales use characters beyond ASCII as separators.
  const TFormatoNumero formato{"\u066B", "\u066C"};
  EXPECT_EQ(CalcularStrAEnviar("1\u066B250", formato), "01250");
  EXPECT_EQ(CalcularStrAEnviar("1,250", formato), "1,250");
}

TEST(Quadro, StxCargaEtx) {
  EXPECT_EQ(MontarQuadro(CalcularStrAEnviar("1,000", FormatoVirgula)),
            Bytes({0x02, 0x30, 0x31, 0x30, 0x30, 0x30, 0x03}));
  EXPECT_EQ(MontarQuadro(CodigoPesoInstavel), Bytes({0x02, 0x49, 0x49, 0x49, 0x49, 0x49, 0x03}));
  EXPECT_EQ(MontarQuadro(CodigoPesoNegativo), Bytes({0x02, 0x4E, 0x4E, 0x4E, 0x4E, 0x4E, 0x03}));
  EXPECT_EQ(MontarQuadro(CodigoSobrepeso), Bytes({0x02, 0x53, 0x53, 0x53, 0x53, 0x53, 0x03}));
  EXPECT_EQ(MontarQuadro(""), Bytes({0x02, 0x03}));
}
