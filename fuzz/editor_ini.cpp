// The settings editor on any text, section, key and value: fields separated
// by 0x1F, "section\x1fkey\x1fvalue\x1ftext". Refusing a name or value that
// cannot be written is the only failure allowed. The key written is then
// removed again.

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

  // Removing the key that is now there takes away one stretch of one line
  // (with its line end) and nothing else.
  const std::string sem = TextoSemChave(novo, secao, chave);
  VERIFICAR(sem.size() < novo.size());
  const std::size_t removidos = novo.size() - sem.size();
  std::size_t inicio = 0;
  while (inicio < sem.size() && sem[inicio] == novo[inicio])
    ++inicio;
  VERIFICAR(std::string_view(novo).substr(inicio + removidos) ==
            std::string_view(sem).substr(inicio));
  VERIFICAR(std::count(novo.begin(), novo.end(), '\n') - std::count(sem.begin(), sem.end(), '\n') <=
            1);
  return 0;
}
