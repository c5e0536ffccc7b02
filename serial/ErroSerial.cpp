/*
 * Joins the C++ library's text for an errno value with the device name, parenthesised unless
 * empty.
 */
#include "ErroSerial.h"

#include <system_error>

namespace Balanca {

std::string DescricaoDoErro(int ACodigo, const std::string& ADispositivo) {
  std::string descricao = std::generic_category().message(ACodigo);
  if (!ADispositivo.empty())
    descricao += " (" + ADispositivo + ")";
  return descricao;
}

} // namespace Balanca
