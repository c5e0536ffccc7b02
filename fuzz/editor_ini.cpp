// The settings editor on any text, section, key and value: fields separated
// by 0x1F, "section\x1fkey\x1fvalue\x1ftext". Refusing a name or value that
// cannot be written is the only failure allowed.

#include "EditorIni.h"
#include "Partes.h"
#include "Verificar.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace Balanca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const auto [secao, chave, valor, texto] = Partes<4>(ADados, ATamanho);
  std::string novo;
  try {
    novo = TextoComValor(texto, secao, chave, valor);
  } catch (const ENomeOuValorInvalido&) {
    return 0;
  }
  // The written value reads back, and writing it again changes nothing.
  VERIFICAR(ValorNoTexto(novo, secao, chave) == valor);
  VERIFICAR(TextoComValor(novo, secao, chave, valor) == novo);

  // Every other byte stays: the texts differ in one stretch, where at most
  // part of one line went and at most the new lines came.
  const std::size_t menor = std::min(texto.size(), novo.size());
  std::size_t prefixo = 0;
  while (prefixo < menor && texto[prefixo] == novo[prefixo])
    ++prefixo;
  std::size_t sufixo = 0;
  while (sufixo < menor - prefixo &&
         texto[texto.size() - 1 - sufixo] == novo[novo.size() - 1 - sufixo])
    ++sufixo;
  const std::string_view saiu = texto.substr(prefixo, texto.size() - prefixo - sufixo);
  const std::string_view entrou =
      std::string_view(novo).substr(prefixo, novo.size() - prefixo - sufixo);
  VERIFICAR(saiu.find('\n') == std::string_view::npos);
  // "\r\n[secao]\r\nchave=valor\r\n" at the most.
  VERIFICAR(entrou.size() <= secao.size() + chave.size() + valor.size() + 9);
  return 0;
}
