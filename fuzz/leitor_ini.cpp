// The settings reader on any text, section and key: fields separated by
// 0x1F, "section\x1fkey\x1ftext".

#include "EditorIni.h"
#include "Partes.h"
#include "Verificar.h"

#include <cstdint>
#include <string>

using namespace Balanca;

namespace {

bool EhEspaco(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const auto [secao, chave, texto] = Partes<3>(ADados, ATamanho);
  const std::string valor = ValorNoTexto(texto, secao, chave);
  // A value is a trimmed piece of one line of the text.
  VERIFICAR(valor.find('\n') == std::string::npos);
  VERIFICAR(valor.empty() || (!EhEspaco(valor.front()) && !EhEspaco(valor.back())));
  VERIFICAR(texto.find(valor) != std::string_view::npos);
  // Names match without regard to case.
  std::string secaoMaiuscula(secao), chaveMaiuscula(chave);
  for (char& c : secaoMaiuscula)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  for (char& c : chaveMaiuscula)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  VERIFICAR(ValorNoTexto(texto, secaoMaiuscula, chaveMaiuscula) == valor);
  return 0;
}
