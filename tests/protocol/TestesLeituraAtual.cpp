/*
 * These tests cover the text shown for a weight and the random readings. A generated reading is
 * checked for its shape, parsed back with LerNumero and turned into a payload, which must hold the
 * same digits as the text.
 */
#include "LeituraAtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace Balanca;

namespace {

const TFormatoNumero FormatoVirgula{",", "."};
const TFormatoNumero FormatoPonto{".", ","};

bool SoDigitos(std::string_view ATexto) {
  // all_of is true for an empty range, so emptiness is refused apart. The lambda takes unsigned
  // char because isdigit is undefined for negative values.
  return !ATexto.empty() && std::all_of(ATexto.begin(), ATexto.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// One or two integer digits, the decimal separator, exactly three decimals.
bool EhPesoComTresDecimais(std::string_view ALeitura, const std::string& ASeparador) {
  const auto posicao = ALeitura.find(ASeparador);
  if (posicao == std::string_view::npos || posicao < 1 || posicao > 2)
    return false;
  const auto decimais = ALeitura.substr(posicao + ASeparador.size());
  return SoDigitos(ALeitura.substr(0, posicao)) && decimais.size() == 3 && SoDigitos(decimais);
}

} // namespace

// The display rounds to the nearest gram, so 9.9996 shows as "10,000" and 1234.5678 ends in 568.
TEST(PesoParaExibicao, PadraoComTresDecimaisEMilhares) {
  struct Caso {
    double quilos;
    const TFormatoNumero& formato;
    const char* esperado;
  } casos[] = {
      {7.318, FormatoVirgula, "7,318"},
      {7.318, FormatoPonto, "7.318"},
      {0.0004, FormatoVirgula, "0,000"},
      {9.9996, FormatoVirgula, "10,000"},
      {0.5, FormatoVirgula, "0,500"},
      {1234.5678, FormatoVirgula, "1.234,568"},
      {1234567.0, FormatoPonto, "1,234,567.000"},
      {123.0, FormatoVirgula, "123,000"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(PesoParaExibicao(caso.quilos, caso.formato), caso.esperado) << caso.quilos;
}

TEST(GerarPeso, SempreTresDecimaisEntreZeroEDezQueVoltamComoCarga) {
  for (const TFormatoNumero* formato : {&FormatoVirgula, &FormatoPonto}) {
    std::set<std::string> vistos;
    for (int i = 0; i < 2000; ++i) {
      const std::string leitura = GerarPeso(*formato);
      vistos.insert(leitura);
      ASSERT_TRUE(EhPesoComTresDecimais(leitura, formato->SeparadorDecimal)) << leitura;
      // Starting below zero makes the next check fail if LerNumero reports success without storing
      // a value.
      double quilos = -1.0;
      ASSERT_TRUE(LerNumero(leitura, *formato, quilos)) << leitura;
      EXPECT_GE(quilos, 0.0);
      EXPECT_LE(quilos, 10.0);
      const std::string carga = CalcularStrAEnviar(leitura, *formato);
      ASSERT_TRUE(carga.size() == 5 && SoDigitos(carga)) << leitura << " -> " << carga;
      // The host gets exactly the grams the user reads, never one less.
      std::string gramas = leitura;
      gramas.erase(gramas.find(formato->SeparadorDecimal), formato->SeparadorDecimal.size());
      // "7,318" loses its separator, giving "7318", and one zero makes it "07318"; "10,000" gives
      // "10000" and needs none. The min keeps the unsigned subtraction from wrapping on longer
      // text.
      EXPECT_EQ(carga, std::string(5 - std::min<std::size_t>(gramas.size(), 5), '0') + gramas)
          << leitura;
      EXPECT_LE(std::stoi(carga), 10000);
    }
    // Seeded afresh at every call, yet not the same weight every time.
    EXPECT_GT(vistos.size(), 100u);
  }
}
