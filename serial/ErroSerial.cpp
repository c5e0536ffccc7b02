#include "ErroSerial.h"

#include <charconv>
#include <system_error>

namespace Balanca {

std::string TextoDoNumero(int ANumero) {
  char texto[16];
  const auto resultado = std::to_chars(std::begin(texto), std::end(texto), ANumero);
  return std::string(texto, resultado.ptr);
}

std::string DescricaoDoErro(int ACodigo, const std::string& ADispositivo) {
  std::string descricao = std::generic_category().message(ACodigo);
  if (!ADispositivo.empty())
    descricao += " (" + ADispositivo + ")";
  return descricao;
}

} // namespace Balanca
