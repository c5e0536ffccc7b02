/*
 * Turns a price typed in R$ per kg into whole centavos, joining the digits around the separator
 * after padding to two decimals, so no rounding can creep in. Malformed text and prices that are
 * too high get different messages.
 */
#include "LerPreco.h"

#include "Erros.h"
#include "TextoDeBytes.h"

#include <algorithm>
#include <cctype>

namespace Balanca::Controle {

namespace {

bool SoDigitos(const std::string& AParte) {
  return std::ranges::all_of(AParte, [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

long long LerPreco(const std::string& ATexto) {
  const auto separador = ATexto.find_first_of(",.");
  const std::string inteiro = ATexto.substr(0, separador);
  const std::string decimais = separador == std::string::npos ? "" : ATexto.substr(separador + 1);
  if (inteiro.empty() || !SoDigitos(inteiro) || !SoDigitos(decimais) || decimais.size() > 2 ||
      (separador != std::string::npos && decimais.empty()))
    throw EFilerError("preço inválido: \"" + TextoVisivel(ATexto) +
                      "\" (esperado R$ por kg com até duas casas, como 12,34)");
  // "12,34" becomes 1234 and "5" becomes 500; the check above keeps 2 - decimais.size() from
  // wrapping.
  const std::string digitos = inteiro + decimais + std::string(2 - decimais.size(), '0');
  const auto primeiro = std::min(digitos.find_first_not_of('0'), digitos.size());
  // Leading zeros don't count. At most six digits reach std::stoll, so it cannot overflow; "10000"
  // makes seven and is refused.
  if (digitos.size() - primeiro > 6)
    throw EFilerError("preço acima do que a balança envia: \"" + TextoVisivel(ATexto) +
                      "\" (máximo 9999,99)");
  return primeiro == digitos.size() ? 0 : std::stoll(digitos.substr(primeiro));
}

} // namespace Balanca::Controle
