/*
 * Turns kilograms into the text of a reading, with the caller's separators. A random weight passes
 * through the same formatter as a given one.
 */
#include "LeituraAtual.h"

#include <charconv>
#include <chrono>
#include <random>

namespace Balanca {

namespace {

std::string AgruparMilhares(std::string_view ADigitos, std::string_view ASeparador) {
  std::string agrupado;
  for (std::size_t i = 0; i < ADigitos.size(); ++i) {
    // Counts the digits still to come: 1234567 gets separators at i = 1 and i = 4, giving
    // 1.234.567 by default.
    if (i > 0 && (ADigitos.size() - i) % 3 == 0)
      agrupado += ASeparador;
    agrupado += ADigitos[i];
  }
  return agrupado;
}

} // namespace

std::string PesoParaExibicao(double AQuilos, const TFormatoNumero& AFormato) {
  // Room for the largest finite double: 309 integer digits, sign, point and three decimals.
  char texto[512];
  const auto [fim, erro] =
      std::to_chars(texto, texto + sizeof texto, AQuilos, std::chars_format::fixed, 3);
  if (erro != std::errc())
    throw std::range_error("PesoParaExibicao: peso fora do alcance");
  std::string_view numero(texto, static_cast<std::size_t>(fim - texto));

  std::string resultado;
  // Left in, the sign would count as a digit and -123456 would become -.123.456.
  if (numero.front() == '-') {
    resultado += '-';
    numero.remove_prefix(1);
  }
  const std::size_t ponto = numero.find('.');
  resultado += AgruparMilhares(numero.substr(0, ponto), AFormato.SeparadorMilhar);
  if (ponto != std::string_view::npos) {
    resultado += AFormato.SeparadorDecimal;
    resultado += numero.substr(ponto + 1);
  }
  return resultado;
}

std::string GerarPeso(const TFormatoNumero& AFormato) {
  // Seeded at every press, as the scale's users expect a fresh weight each time.
  const auto semente = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  std::mt19937_64 gerador(static_cast<std::uint64_t>(semente));
  std::uniform_real_distribution<double> sorteio(0.0, 1.0);
  double pesoGerado = 0.0;
  // The upper bound guards against generators that can return 1.0 itself.
  do {
    // The bounds hold before rounding, so 9.9996 still passes and shows as 10,000.
    pesoGerado = sorteio(gerador) * 10.0;
  } while (pesoGerado <= 0.0 || pesoGerado >= 10.0);
  return PesoParaExibicao(pesoGerado, AFormato);
}

} // namespace Balanca
