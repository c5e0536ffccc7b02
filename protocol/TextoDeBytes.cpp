/*
 * Renders raw bytes as hex, escaped ASCII, readable UTF-8 or a JSON string. TextoVisivel judges
 * byte by byte, while TextoLegivel has TamanhoDoCaractere decode whole characters and escapes what
 * that refuses or EhControle flags. CaminhoVisivel is TextoLegivel with a limit wide enough never
 * to cut. The functions share no state.
 */
#include "TextoDeBytes.h"

#include <algorithm>
#include <cstdio>

namespace Balanca {

namespace {

constexpr char Hexa[] = "0123456789ABCDEF";

void AcrescentarHexa(std::string& ATexto, unsigned char AByte) {
  ATexto += Hexa[AByte >> 4];
  ATexto += Hexa[AByte & 0x0F];
}

void AcrescentarEscape(std::string& ATexto, unsigned char AByte) {
  ATexto += "\\x";
  AcrescentarHexa(ATexto, AByte);
}

bool Continuacao(unsigned char AByte) {
  return (AByte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at the start of ATexto, 0 when
// there is none there: overlong forms, surrogates and code points past
// U+10FFFF are none.
std::size_t TamanhoDoCaractere(std::string_view ATexto, char32_t& ACodigo) {
  // ATexto must not be empty: its first byte is read unchecked.
  const auto primeiro = static_cast<unsigned char>(ATexto[0]);
  std::size_t tamanho = 0;
  char32_t menor = 0;
  if (primeiro < 0x80) {
    ACodigo = primeiro;
    return 1;
  }
  if (primeiro >= 0xC2 && primeiro <= 0xDF) {
    tamanho = 2;
    menor = 0x80;
    ACodigo = primeiro & 0x1Fu;
  } else if (primeiro >= 0xE0 && primeiro <= 0xEF) {
    tamanho = 3;
    menor = 0x800;
    ACodigo = primeiro & 0x0Fu;
  } else if (primeiro >= 0xF0 && primeiro <= 0xF4) {
    tamanho = 4;
    menor = 0x10000;
    ACodigo = primeiro & 0x07u;
  } else {
    return 0;
  }
  if (ATexto.size() < tamanho)
    return 0;
  for (std::size_t i = 1; i < tamanho; ++i) {
    const auto byte = static_cast<unsigned char>(ATexto[i]);
    if (!Continuacao(byte))
      return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    ACodigo = (ACodigo << 6) | (byte & 0x3Fu);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
  // the surrogate 0xD800.
  if (ACodigo < menor || ACodigo > 0x10FFFF || (ACodigo >= 0xD800 && ACodigo <= 0xDFFF))
    return 0;
  return tamanho;
}

// C0, DEL and C1: what a terminal acts on instead of showing.
bool EhControle(char32_t ACodigo) {
  return ACodigo < 0x20 || (ACodigo >= 0x7F && ACodigo <= 0x9F);
}

} // namespace

std::string EmHexadecimal(std::string_view ABytes) {
  std::string texto;
  for (const char c : ABytes) {
    if (!texto.empty())
      texto += ' ';
    AcrescentarHexa(texto, static_cast<unsigned char>(c));
  }
  return texto;
}

std::string TextoVisivel(std::string_view ABytes) {
  std::string texto;
  for (const char c : ABytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping the backslash too keeps a literal \x41 in the input, shown as \\x41, apart from an
    // escaped byte.
    if (c == '"' || c == '\\') {
      texto += '\\';
      texto += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      texto += c;
    } else {
      AcrescentarEscape(texto, byte);
    }
  }
  return texto;
}

std::string TextoLegivel(std::string_view ATexto, std::size_t AMaximo) {
  std::string texto;
  std::size_t i = 0;
  while (i < ATexto.size()) {
    char32_t codigo = 0;
    std::size_t tamanho = TamanhoDoCaractere(ATexto.substr(i), codigo);
    std::string pedaco;
    // The length is tested first, since a refused sequence may leave a partial value in codigo.
    if (tamanho > 0 && !EhControle(codigo)) {
      pedaco = ATexto.substr(i, tamanho);
    } else {
      // A control character's every byte, or the one byte that starts no
      // character: the next byte may start one.
      tamanho = std::max<std::size_t>(tamanho, 1);
      for (std::size_t j = 0; j < tamanho; ++j)
        AcrescentarEscape(pedaco, static_cast<unsigned char>(ATexto[i + j]));
    }
    // AMaximo bounds the text alone; the notice of the cut comes on top. The loop stops at the
    // first piece that does not fit, so i marks where the unshown bytes begin.
    if (texto.size() + pedaco.size() > AMaximo)
      break;
    texto += pedaco;
    i += tamanho;
  }
  if (const std::size_t resto = ATexto.size() - i; resto == 1)
    texto += "... (1 byte cortado)";
  else if (resto > 1)
    texto += "... (" + std::to_string(resto) + " bytes cortados)";
  return texto;
}

std::string TextoJson(std::string_view ATexto) {
  std::string saida = "\"";
  for (const char c : ATexto) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      saida += '\\';
      saida += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Six characters and the terminating zero fit.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      saida += escape;
    } else {
      saida += c;
    }
  }
  return saida + "\"";
}

std::string CaminhoVisivel(std::string_view ABytes) {
  // An escape writes four bytes for one, the worst growth there is, so the limit is never reached.
  return TextoLegivel(ABytes, ABytes.size() * 4 + 16);
}

} // namespace Balanca
