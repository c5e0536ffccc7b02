/*
 * Turns a weight typed in kilograms into whole grams by joining digits, with no floating point, so
 * no rounding can creep in. The text is split at its first separator, both halves are checked, and
 * the decimals are padded to three places before the conversion. The limit is compared last, on
 * the finished number of grams.
 */
#include "LerGramas.h"

#include "Erros.h"
#include "TextoDeBytes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Balanca::Controle {

namespace {

// True for an empty text as well, so the caller tests for emptiness itself. The parameter is
// unsigned char because isdigit is undefined for negative values, which accented bytes can give.
bool SoDigitos(const std::string& AParte) {
  return std::ranges::all_of(AParte, [](unsigned char c) { return std::isdigit(c); });
}

// Grams as the user types kilograms: "99,999".
std::string EmQuilos(unsigned long long AGramas) {
  // 5042 g leaves "42" here, which one zero pads to give "5,042".
  const std::string decimais = std::to_string(AGramas % 1000);
  return std::to_string(AGramas / 1000) + "," + std::string(3 - decimais.size(), '0') + decimais;
}

} // namespace

unsigned long long LerGramas(const std::string& ATexto, const TLimiteDoPeso& ALimite) {
  if (ATexto.starts_with("-"))
    throw EFilerError("peso negativo recusado: \"" + TextoVisivel(ATexto) +
                      "\" (para simular peso negativo use o comando negativo)");
  const auto separador = ATexto.find_first_of(",.");
  const std::string inteiro = ATexto.substr(0, separador);
  const std::string decimais = separador == std::string::npos ? "" : ATexto.substr(separador + 1);
  if (inteiro.empty() || !SoDigitos(inteiro) || !SoDigitos(decimais) ||
      (separador != std::string::npos && decimais.empty()))
    throw EFilerError("peso inválido: \"" + TextoVisivel(ATexto) +
                      "\" (esperado um número em kg, como 7,318)");
  // Must come before the padding below: 3 - size is unsigned and would wrap round with four
  // decimals.
  if (decimais.size() > 3)
    throw EFilerError("peso inválido: \"" + TextoVisivel(ATexto) +
                      "\" (no máximo três casas decimais: gramas)");
  // "7,31" becomes "7" + "31" + "0", that is 7310 g.
  const std::string digitos = inteiro + decimais + std::string(3 - decimais.size(), '0');
  // With nothing but zeros the search gives npos, which min turns into the size.
  const auto primeiro = std::min(digitos.find_first_not_of('0'), digitos.size());
  if (primeiro == digitos.size())
    return 0;
  unsigned long long gramas = 0;
  const auto [fim, erro] =
      std::from_chars(digitos.data() + primeiro, digitos.data() + digitos.size(), gramas);
  // On overflow from_chars leaves gramas at 0, so the limit alone would let a huge number through;
  // erro catches it.
  if (erro != std::errc() || fim != digitos.data() + digitos.size() || gramas > ALimite.Gramas)
    throw EFilerError("peso acima do que o protocolo " + ALimite.Protocolo + " envia: \"" +
                      TextoVisivel(ATexto) + "\" (máximo " + EmQuilos(ALimite.Gramas) + " kg)");
  return gramas;
}

} // namespace Balanca::Controle
