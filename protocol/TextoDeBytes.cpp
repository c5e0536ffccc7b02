/*
 * Renders raw bytes as printable ASCII, as hex pairs or as text with escapes.
 */
#include "TextoDeBytes.h"

namespace Balanca {

namespace {

constexpr char Hexa[] = "0123456789ABCDEF";

// Unsigned, so that 0xE9 indexes 14 and 9 rather than a negative place.
void AcrescentarHexa(std::string& ATexto, unsigned char AByte) {
  ATexto += Hexa[AByte >> 4];
  ATexto += Hexa[AByte & 0x0F];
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
    // Doubling the backslash keeps a literal \x02 in the input, shown as \\x02, apart from the
    // byte 0x02.
    if (c == '"' || c == '\\') {
      texto += '\\';
      texto += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      texto += c;
    } else {
      texto += "\\x";
      AcrescentarHexa(texto, byte);
    }
  }
  return texto;
}

} // namespace Balanca
