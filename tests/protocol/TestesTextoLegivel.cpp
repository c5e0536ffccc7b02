// Text made fit for the traffic log: what a terminal shows as it is stays,
// everything else is written as \xNN, and a text too long is cut on a
// character's edge, saying how much was left out.

#include "TextoDeBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Balanca;

namespace {

// Gives TextoLegivel byte strings with a size limit and looks at the text that comes back. Two
// tables fix the exact output: the first, under a limit no case reaches, for which bytes stay and
// which become \xNN, the second for where the cut falls and what its note says. A sweep over short
// sequences then checks only that no control comes out, so it needs no expected text.
constexpr std::size_t SemLimite = 1 << 20;

// A malformed sequence is escaped byte by byte and takes no good character with it: "\xC3(" gives
// \xC3 written out and then the plain "(".
TEST(TextoLegivel, MantemOQueSeMostraEEscapaORestoComoTextoVisivel) {
  struct Caso {
    std::string descricao, entrada, esperado;
  } casos[] = {
      {"ASCII, quotes and backslashes", R"(peso "7,318" \ ok)", R"(peso "7,318" \ ok)"},
      {"Portuguese", "simulação, balança", "simulação, balança"},
      {"three and four bytes", "R$ 1 € \xF0\x9F\x98\x80", "R$ 1 € \xF0\x9F\x98\x80"},
      {"a terminal's colour", "\x1b[31mvermelho", R"(\x1B[31mvermelho)"},
      {"bell, backspace, tab, line ends", "a\x07\x08\t\r\nb", R"(a\x07\x08\x09\x0D\x0Ab)"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), R"(a\x00b\x7F)"},
      {"a C1 control in UTF-8 (CSI)",
       "a\xC2\x9B"
       "31m",
       R"(a\xC2\x9B31m)"},
      {"the first character past C1", "\xC2\xA0", "\xC2\xA0"},
      {"bytes that start nothing", "\xff\xfe", R"(\xFF\xFE)"},
      {"a lone continuation byte", "a\x80", R"(a\x80)"},
      {"a character cut short", "a\xC3", R"(a\xC3)"},
      {"a character cut by another", "\xC3(", R"(\xC3()"},
      {"an overlong slash", "\xC0\xAF", R"(\xC0\xAF)"},
      {"an overlong three-byte form", "\xE0\x80\xAF", R"(\xE0\x80\xAF)"},
      {"a surrogate", "\xED\xA0\x80", R"(\xED\xA0\x80)"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
      {"Latin-1 in a path",
       "/tmp/balan\xE7"
       "a",
       R"(/tmp/balan\xE7a)"},
  };
  for (const Caso& caso : casos)
    EXPECT_EQ(TextoLegivel(caso.entrada, SemLimite), caso.esperado) << caso.descricao;
}

// The limit counts bytes of the output, escapes included, and the note about the cut comes on top
// of it. "a\x1b" needs 1 + 4 = 5 bytes, so it passes whole at 5 and is cut to "a" at 4. The note
// counts bytes of the input left out, hence 1 there and not 4.
TEST(TextoLegivel, CortaNaBordaDeUmCaractereEDizQuantoFicouDeFora) {
  struct Caso {
    std::string descricao, entrada;
    std::size_t maximo;
    std::string esperado;
  } casos[] = {
      {"fits exactly", "abc", 3, "abc"},
      {"three bytes over", "abcdef", 3, "abc... (3 bytes cortados)"},
      {"one byte over", "abcd", 3, "abc... (1 byte cortado)"},
      {"never half a character", "aç", 2, "a... (2 bytes cortados)"},
      {"never half an escape", "a\x1b", 4, "a... (1 byte cortado)"},
      {"an escape that fits", "a\x1b", 5, R"(a\x1B)"},
      {"nothing fits", "ç", 1, "... (2 bytes cortados)"},
  };
  for (const Caso& caso : casos)
    EXPECT_EQ(TextoLegivel(caso.entrada, caso.maximo), caso.esperado) << caso.descricao;
}

// Every pair of bytes, after any lead: nothing a terminal acts on comes
// out, whatever went in.
TEST(TextoLegivel, NenhumaSequenciaDeixaPassarUmControle) {
  for (const std::string prefixo : {"", "\xC2", "\xE0", "\xED", "\xF0", "\xF4"}) {
    for (int primeiro = 0; primeiro < 256; ++primeiro) {
      for (int segundo = 0; segundo < 256; ++segundo) {
        const std::string entrada =
            prefixo + static_cast<char>(primeiro) + static_cast<char>(segundo);
        const std::string saida = TextoLegivel(entrada, SemLimite);
        for (std::size_t i = 0; i < saida.size(); ++i) {
          const auto byte = static_cast<unsigned char>(saida[i]);
          ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << TextoVisivel(entrada);
          // The last byte has nothing after it; the 0 used instead lies outside 0x80..0x9F and
          // cannot make a false match.
          const auto seguinte = i + 1 < saida.size() ? static_cast<unsigned char>(saida[i + 1]) : 0;
          // UTF-8 writes the C1 controls, U+0080 to U+009F, as two bytes, so the check of single
          // bytes above does not see them.
          ASSERT_FALSE(byte == 0xC2 && seguinte >= 0x80 && seguinte <= 0x9F)
              << TextoVisivel(entrada);
        }
      }
    }
  }
}

} // namespace
