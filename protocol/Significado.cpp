/*
 * Sorts a reply's payload into weight, status code or unknown, and puts it into words or digits.
 * EhPeso alone decides what counts as a weight, so SignificadoDaCarga and GramasDaCarga agree on
 * it. The digits are handled as text throughout.
 */
#include "Significado.h"

#include "Protocolo.h"
#include "TextoDeBytes.h"

#include <algorithm>

namespace Balanca {

namespace {

// A weight is five digits or more: a host that reads this protocol takes
// anything shorter for a broken reply, and so do we.
constexpr std::size_t MenorPesoEmDigitos = 5;

bool EhPeso(std::string_view ACarga) {
  return ACarga.size() >= MenorPesoEmDigitos &&
         std::all_of(ACarga.begin(), ACarga.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string GramasEmQuilos(std::string_view ADigitos) {
  std::string digitos(ADigitos);
  // At least four digits leave one before the comma, so virgula - 1 below cannot wrap around.
  if (digitos.size() < 4)
    digitos.insert(0, 4 - digitos.size(), '0');
  const std::size_t virgula = digitos.size() - 3;
  // The cap keeps one whole-kilogram digit: "00050" starts at 1, not 3, and gives "0,050". All
  // zeros find npos, which the cap also covers.
  const std::size_t primeiroSignificativo = std::min(digitos.find_first_not_of('0'), virgula - 1);
  return digitos.substr(primeiroSignificativo, virgula - primeiroSignificativo) + "," +
         digitos.substr(virgula);
}

std::string GramasDaCarga(std::string_view ACarga) {
  if (!EhPeso(ACarga))
    return {};
  const std::size_t primeiroSignificativo =
      std::min(ACarga.find_first_not_of('0'), ACarga.size() - 1);
  return std::string(ACarga.substr(primeiroSignificativo));
}

std::string SignificadoDaCarga(std::string_view ACarga) {
  if (EhPeso(ACarga))
    return "peso " + GramasEmQuilos(ACarga) + " kg";
  if (ACarga == CodigoPesoInstavel)
    return "peso instável";
  if (ACarga == CodigoPesoNegativo)
    return "peso negativo";
  if (ACarga == CodigoSobrepeso)
    return "sobrepeso";
  return "carga desconhecida \"" + TextoVisivel(ACarga) + "\"";
}

} // namespace Balanca
