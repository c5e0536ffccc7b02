#pragma once
// One entry of a program's --help: the name at the left, the description
// from a fixed column, wrapped at a terminal's width. A name that reaches the
// column puts its description on the next line, so that no entry runs into
// its own description.

#include <cstddef>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr std::size_t LarguraDaAjuda = 80;

// Columns a UTF-8 text takes: every byte but a continuation byte.
inline std::size_t ColunasDoTexto(std::string_view ATexto) {
  std::size_t colunas = 0;
  for (const char c : ATexto)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++colunas;
  return colunas;
}

inline std::string LinhaDeAjuda(std::string_view ANome, std::string_view ADescricao,
                                std::size_t AColuna) {
  std::string texto(2, ' ');
  texto += ANome;
  std::size_t coluna = ColunasDoTexto(texto);
  const auto irParaAColuna = [&] {
    if (coluna + 2 > AColuna) { // at least two spaces before the description
      texto += '\n';
      coluna = 0;
    }
    texto.append(AColuna - coluna, ' ');
    coluna = AColuna;
  };
  irParaAColuna();
  bool primeiraDaLinha = true;
  for (std::size_t inicio = 0; inicio < ADescricao.size();) {
    const std::size_t espaco = ADescricao.find(' ', inicio);
    const std::string_view palavra = ADescricao.substr(inicio, espaco - inicio);
    if (!primeiraDaLinha && coluna + 1 + ColunasDoTexto(palavra) > LarguraDaAjuda) {
      coluna = LarguraDaAjuda; // past the column: the next goes on a new line
      irParaAColuna();
      primeiraDaLinha = true;
    }
    if (!primeiraDaLinha) {
      texto += ' ';
      ++coluna;
    }
    texto += palavra;
    coluna += ColunasDoTexto(palavra);
    primeiraDaLinha = false;
    if (espaco == std::string_view::npos)
      break;
    inicio = espaco + 1;
  }
  return texto + '\n';
}

} // namespace Balanca
