#include "TextoDeBytes.h"

namespace Balanca {

namespace {

constexpr char Hexa[] = "0123456789ABCDEF";

void AcrescentarHexa(std::string& ATexto, unsigned char AByte) {
  ATexto += Hexa[AByte >> 4];
  ATexto += Hexa[AByte & 0x0F];
}

// How many bytes the UTF-8 character at the start of ABytes takes: 0 when
// no valid character starts there (a stray continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, a cut sequence).
std::size_t TamanhoDoCaractere(std::string_view ABytes) {
  const auto byte = [&](std::size_t AIndice) { return static_cast<unsigned char>(ABytes[AIndice]); };
  const unsigned char primeiro = byte(0);
  std::size_t tamanho = 0;
  unsigned char minimo = 0x80, maximo = 0xBF; // the second byte's range
  if (primeiro >= 0xC2 && primeiro <= 0xDF)
    tamanho = 2;
  else if (primeiro >= 0xE0 && primeiro <= 0xEF) {
    tamanho = 3;
    if (primeiro == 0xE0)
      minimo = 0xA0;
    else if (primeiro == 0xED)
      maximo = 0x9F;
  } else if (primeiro >= 0xF0 && primeiro <= 0xF4) {
    tamanho = 4;
    if (primeiro == 0xF0)
      minimo = 0x90;
    else if (primeiro == 0xF4)
      maximo = 0x8F;
  }
  if (tamanho == 0 || ABytes.size() < tamanho || byte(1) < minimo || byte(1) > maximo)
    return 0;
  for (std::size_t i = 2; i < tamanho; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF)
      return 0;
  return tamanho;
}

void AcrescentarEscapado(std::string& ATexto, unsigned char AByte) {
  ATexto += "\\x";
  AcrescentarHexa(ATexto, AByte);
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
    if (c == '"' || c == '\\') {
      texto += '\\';
      texto += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      texto += c;
    } else {
      AcrescentarEscapado(texto, byte);
    }
  }
  return texto;
}

std::string CaminhoVisivel(std::string_view ABytes) {
  std::string texto;
  while (!ABytes.empty()) {
    const auto byte = static_cast<unsigned char>(ABytes.front());
    std::size_t tamanho = 1;
    if (byte >= 0x20 && byte < 0x7F)
      texto += ABytes.front();
    else if (byte >= 0x80 && (tamanho = TamanhoDoCaractere(ABytes)) > 0)
      texto.append(ABytes.substr(0, tamanho));
    else {
      tamanho = 1;
      AcrescentarEscapado(texto, byte);
    }
    ABytes.remove_prefix(tamanho);
  }
  return texto;
}

} // namespace Balanca
