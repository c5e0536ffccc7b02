/*
 * Checks reading, changing and removing a key in INI text held in strings, with no file involved.
 * Tables of small texts fix the grammar for ValorNoTexto first, because the tests of TextoComValor
 * and TextoSemChave read their results back through it. Random texts then check what a table
 * cannot cover: reader and writer agree, a repeated write changes nothing, other keys keep their
 * values and the change stays within one line.
 */
#include "EditorIni.h"
#include "PastaTemporaria.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Balanca;
using TestesSettings::Bytes;

namespace {

struct TCasoLeitura {
  const char* nome;
  std::string texto;
  // Empty both for a key without a value and for a key that is not found: the reader does not tell
  // them apart.
  std::string esperado; // value of CONFIG / PortaComunicacao
};

// The UTF-8 byte order mark. It has to be skipped, or a header on the first line would not be
// recognised.
const std::string Bom = "\xEF\xBB\xBF";

// The rows fix these rules: names are trimmed and compared without case, a value runs to the line
// feed and is trimmed, and ';' after a value belongs to it. Only the first section of a name is
// searched, so "[CONFIG]", "X=1", "[config]", "PortaComunicacao=COM2" gives an empty value. A lone
// CR ends no line, so the text of that row is a single line and has no key line.
std::vector<TCasoLeitura> CasosDeLeitura() {
  return {
      {"basic", "[CONFIG]\nPortaComunicacao=COM3\n", "COM3"},
      {"names without regard to case", "[config]\nportacomunicacao=com2\n", "com2"},
      {"mixed case", "[CoNfIg]\nPORTACOMUNICACAO=COM4\n", "COM4"},
      {"CRLF", "[CONFIG]\r\nPortaComunicacao=COM5\r\n", "COM5"},
      {"spaces and tabs around", "  [ CONFIG ]  \r\n\t PortaComunicacao \t=  COM6 \t\r\n", "COM6"},
      {"no final line end", "[CONFIG]\nPortaComunicacao=COM7", "COM7"},
      {"empty value", "[CONFIG]\nPortaComunicacao=\n", ""},
      {"value holding '='", "[CONFIG]\nPortaComunicacao=a=b\n", "a=b"},
      {"no comment after a value", "[CONFIG]\nPortaComunicacao=COM2 ; old\n", "COM2 ; old"},
      {"comment after the header", "[CONFIG] ; the port\nPortaComunicacao=COM2\n", "COM2"},
      {"commented-out keys", "[CONFIG]\n;PortaComunicacao=COM8\n# PortaComunicacao=COM9\n", ""},
      {"comment lines between", "[CONFIG]\n; x\n\n# y\nPortaComunicacao=COM2\n", "COM2"},
      {"key before any section", "PortaComunicacao=COM2\n[CONFIG]\n", ""},
      {"key in another section", "[OUTRA]\nPortaComunicacao=COM2\n[CONFIG]\nX=1\n", ""},
      {"key after the section ended", "[CONFIG]\nX=1\n[OUTRA]\nPortaComunicacao=COM2\n", ""},
      {"missing section", "[OUTRA]\nX=1\n", ""},
      {"missing key", "[CONFIG]\nX=1\n", ""},
      {"empty text", "", ""},
      {"first key of two", "[CONFIG]\nPortaComunicacao=COM1\nportacomunicacao=COM2\n", "COM1"},
      {"first section of two", "[CONFIG]\nX=1\n[config]\nPortaComunicacao=COM2\n", ""},
      {"header without ']' starts nothing", "[CONFIG\nPortaComunicacao=COM2\n", ""},
      {"header without ']' ends nothing", "[CONFIG]\n[OUTRA\nPortaComunicacao=COM2\n", "COM2"},
      {"byte order mark", Bom + "[CONFIG]\r\nPortaComunicacao=COM2\r\n", "COM2"},
      {"lone CR is no line end", "[CONFIG]\rPortaComunicacao=COM2\r", ""},
      {"NUL bytes and bad UTF-8 elsewhere",
       Bytes({0, 0xFF, 0xC3, '\n'}) + "[CONFIG]\n" + Bytes({'A', 0, '=', 0xFE, '\n'}) +
           "PortaComunicacao=COM2\n" + Bytes({0, 0, 0}),
       "COM2"},
      {"NUL before the header", Bytes({0}) + "[CONFIG]\nPortaComunicacao=COM2\n", ""},
      {"line with no '='", "[CONFIG]\nPortaComunicacao\nPortaComunicacao=COM2\n", "COM2"},
      {"empty key", "[CONFIG]\n=COM9\nPortaComunicacao=COM2\n", "COM2"},
  };
}

TEST(ValorNoTexto, LeConformeAGramatica) {
  for (const auto& caso : CasosDeLeitura())
    EXPECT_EQ(ValorNoTexto(caso.texto, "CONFIG", "PortaComunicacao"), caso.esperado) << caso.nome;
}

struct TCasoEscrita {
  const char* nome;
  std::string texto;
  std::string esperado; // after writing CONFIG / PortaComunicacao = COM1
};

// An existing value is replaced in place with its surrounding spaces kept: two spaces after '='
// become "COM1" and the same two spaces. A new key goes after the section's last key line, or
// after the header when there is none, ahead of closing blanks and comments. Its line end is the
// more frequent one in the text: one LF against two CRLF gives CRLF, and a text with no line end
// gets LF. An unterminated line is ended first only when something must follow it.
std::vector<TCasoEscrita> CasosDeEscrita() {
  return {
      {"empty text", "", "[CONFIG]\nPortaComunicacao=COM1\n"},
      {"value replaced, spelling, spaces and CRLF kept",
       "[config]\r\n  portacomunicacao = com2  \r\nX=1\r\n",
       "[config]\r\n  portacomunicacao = COM1  \r\nX=1\r\n"},
      {"empty value", "[CONFIG]\nPortaComunicacao=\n", "[CONFIG]\nPortaComunicacao=COM1\n"},
      {"empty value with spaces", "[CONFIG]\nPortaComunicacao=  \n",
       "[CONFIG]\nPortaComunicacao=COM1  \n"},
      {"value on an unterminated last line", "[CONFIG]\nPortaComunicacao=COM9",
       "[CONFIG]\nPortaComunicacao=COM1"},
      {"key added after the section's last key, before its closing comments",
       "[CONFIG]\nA=1\n; about B\nB=2\n\n; about PORTAS\n[PORTAS]\nCOM1=/dev/x\n",
       "[CONFIG]\nA=1\n; about B\nB=2\nPortaComunicacao=COM1\n\n; about PORTAS\n[PORTAS]\n"
       "COM1=/dev/x\n"},
      {"key added after the header of a section without keys", "[CONFIG]\n; nothing\n[X]\n",
       "[CONFIG]\nPortaComunicacao=COM1\n; nothing\n[X]\n"},
      {"key added after an unterminated header", "[A]\r\nx=1\r\n[CONFIG]",
       "[A]\r\nx=1\r\n[CONFIG]\r\nPortaComunicacao=COM1\r\n"},
      {"key added after an unterminated key line", "[CONFIG]\nA=1",
       "[CONFIG]\nA=1\nPortaComunicacao=COM1\n"},
      {"key added with the dominant CRLF", "[CONFIG]\nA=1\r\n[X]\r\n",
       "[CONFIG]\nA=1\r\nPortaComunicacao=COM1\r\n[X]\r\n"},
      {"key added with the dominant LF", "[CONFIG]\r\nA=1\n[X]\n",
       "[CONFIG]\r\nA=1\nPortaComunicacao=COM1\n[X]\n"},
      {"section added, last line terminated first", "[A]\r\nx=1\r\n; end",
       "[A]\r\nx=1\r\n; end\r\n[CONFIG]\r\nPortaComunicacao=COM1\r\n"},
      {"section added after a blank line kept", "[A]\nx=1\n\n",
       "[A]\nx=1\n\n[CONFIG]\nPortaComunicacao=COM1\n"},
      {"text without any line end", "; only", "; only\n[CONFIG]\nPortaComunicacao=COM1\n"},
      {"byte order mark alone", Bom, Bom + "[CONFIG]\nPortaComunicacao=COM1\n"},
      {"first key of two changed", "[CONFIG]\nPortaComunicacao=COM2\nPortaComunicacao=COM3\n",
       "[CONFIG]\nPortaComunicacao=COM1\nPortaComunicacao=COM3\n"},
      {"first section of two gets the key", "[CONFIG]\nA=1\n[config]\nPortaComunicacao=COM3\n",
       "[CONFIG]\nA=1\nPortaComunicacao=COM1\n[config]\nPortaComunicacao=COM3\n"},
      {"NUL bytes and bad UTF-8 kept",
       Bytes({0, 0xFF, '\n'}) + "[CONFIG]\n" + Bytes({'A', 0, '=', 0xFE, '\n'}) +
           "PortaComunicacao=COM2\n" + Bytes({0xC3, 0, 0}),
       Bytes({0, 0xFF, '\n'}) + "[CONFIG]\n" + Bytes({'A', 0, '=', 0xFE, '\n'}) +
           "PortaComunicacao=COM1\n" + Bytes({0xC3, 0, 0})},
  };
}

TEST(TextoComValor, MudaSoOQuePrecisa) {
  for (const auto& caso : CasosDeEscrita()) {
    std::string resultado = TextoComValor(caso.texto, "CONFIG", "PortaComunicacao", "COM1");
    EXPECT_EQ(resultado, caso.esperado) << caso.nome;
    // Guards the table itself: an expected text that the reader understood differently would fail
    // here even if the writer produced it exactly.
    EXPECT_EQ(ValorNoTexto(resultado, "CONFIG", "PortaComunicacao"), "COM1") << caso.nome;
  }
}

// Each row holds a name or value that would read back differently. With the key "K=L" and the
// value "v", the line "K=L=v" would be read as K holding "L=v". Outer blanks would be trimmed, a
// line break would start another line, and a key beginning with '[', ';' or '#' would turn its
// line into a header or a comment. The text being edited is well formed, so the exception can only
// come from the arguments.
TEST(TextoComValor, RecusaNomesEValoresQueNaoVoltariamIguais) {
  struct Caso {
    std::string secao, chave, valor;
  } casos[] = {
      {"", "K", "v"},    {"A\nB", "K", "v"}, {"A]", "K", "v"},  {" A", "K", "v"},
      {"A\t", "K", "v"}, {"A\r", "K", "v"},  {"S", "", "v"},    {"S", "K\n", "v"},
      {"S", "K=L", "v"}, {"S", "[K", "v"},   {"S", ";K", "v"},  {"S", "#K", "v"},
      {"S", " K", "v"},  {"S", "K ", "v"},   {"S", "K", "v\n"}, {"S", "K", "a\rb"},
      {"S", "K", " v"},  {"S", "K", "v\t"},
  };
  for (const auto& caso : casos)
    EXPECT_THROW(TextoComValor("[S]\nK=x\n", caso.secao, caso.chave, caso.valor),
                 ENomeOuValorInvalido)
        << "[" << caso.secao << "] " << caso.chave << "=" << caso.valor;
}

TEST(MesmoNome, SoLetrasAsciiSemCaixa) {
  EXPECT_TRUE(MesmoNome("PortaComunicacao", "portacomunicacao"));
  EXPECT_TRUE(MesmoNome("", ""));
  EXPECT_FALSE(MesmoNome("COM1", "COM1 "));
  // The second bytes, 0x89 and 0xA9, also differ by 0x20 alone. Folding case by that bit on every
  // byte would make the two names equal.
  EXPECT_FALSE(MesmoNome("\xC3\x89", "\xC3\xA9")); // É and é are different bytes
  EXPECT_FALSE(MesmoNome("@", "`"));               // 0x40 and 0x60 differ by the case bit only
}

// Reproducible texts made of the pieces that matter to the grammar.
std::string TextoAleatorio(std::mt19937& AGerador) {
  // Loose brackets, separators and line ends are pieces of their own, so broken headers, keys
  // outside sections and mixed line ends all come up. The NUL is built with a length because a
  // string made from the literal "\0" would be empty.
  static const std::vector<std::string> Pedacos = {"[CONFIG]",
                                                   "[config]",
                                                   "[PORTAS]",
                                                   "[",
                                                   "]",
                                                   "PortaComunicacao",
                                                   "portacomunicacao",
                                                   "COM1",
                                                   "=",
                                                   "\n",
                                                   "\r\n",
                                                   "\r",
                                                   " ",
                                                   "\t",
                                                   ";",
                                                   "#",
                                                   "A",
                                                   "x",
                                                   std::string(1, '\0'),
                                                   "\xFF",
                                                   "\xEF\xBB\xBF"};
  std::string texto;
  // From 0 to 39 pieces, so the empty text occurs too. The remainder is taken from the raw
  // generator output, which the standard fixes, whereas the results of its distributions may
  // differ between libraries.
  const auto pedacos = AGerador() % 40;
  for (std::mt19937::result_type i = 0; i < pedacos; ++i)
    texto += Pedacos[AGerador() % Pedacos.size()];
  return texto;
}

TEST(TextoComValor, LeituraEEscritaConcordamEmTextosQuaisquer) {
  // The fixed seed gives the same 5000 texts on each run, so a failure can be repeated.
  std::mt19937 gerador(20240915);
  // Keys the write must leave alone. Two of them are in the section being changed, one under its
  // other spelling, where a misplaced insertion would be most likely to disturb them.
  const std::pair<const char*, const char*> outros[] = {
      {"PORTAS", "COM1"}, {"CONFIG", "A"}, {"A", "x"}, {"config", "x"}};
  for (int i = 0; i < 5000; ++i) {
    const std::string texto = TextoAleatorio(gerador);
    const std::string escrito = TextoComValor(texto, "CONFIG", "PortaComunicacao", "COM7");
    // Read with names in another case than they were written with, as the text may already hold
    // either spelling.
    ASSERT_EQ(ValorNoTexto(escrito, "config", "PORTACOMUNICACAO"), "COM7")
        << testing::PrintToString(texto);
    // Writing the value that is already there must return the same bytes, so repeated saves do not
    // let the text grow.
    ASSERT_EQ(TextoComValor(escrito, "CONFIG", "PortaComunicacao", "COM7"), escrito)
        << testing::PrintToString(texto);
    for (const auto& [secao, chave] : outros)
      ASSERT_EQ(ValorNoTexto(escrito, secao, chave), ValorNoTexto(texto, secao, chave))
          << secao << "/" << chave << " in " << testing::PrintToString(texto);
    // Only appended or inserted bytes, or the value's own bytes, differ: the
    // text keeps its beginning and its end around one changed stretch.
    std::size_t inicio = 0;
    // Counts the bytes that both texts share from the beginning.
    while (inicio < texto.size() && inicio < escrito.size() && texto[inicio] == escrito[inicio])
      ++inicio;
    std::size_t fim = 0;
    // The common ending may use only what the common beginning left over. For "aa" turned into
    // "aaa" the beginning takes 2, so the ending must be 0. Without the limit it would also count
    // 2, and the unsigned length 2 - 2 - 2 below would wrap around.
    while (fim < texto.size() - inicio && fim < escrito.size() - inicio &&
           texto[texto.size() - 1 - fim] == escrito[escrito.size() - 1 - fim])
      ++fim;
    // The bytes of the old text that were replaced. A plain insertion leaves this empty, and
    // changing "COM1" to "COM7" leaves just "1".
    const std::string antigo = texto.substr(inicio, texto.size() - inicio - fim);
    ASSERT_EQ(antigo.find('\n'), std::string::npos)
        << "more than one line changed in " << testing::PrintToString(texto);
  }
}

TEST(TextoSemChave, SoALinhaDaChaveSai) {
  // The whole line goes, with its spaces and its line end. In a last line without one, the line
  // end before it stays: "COM2=/b\nCOM1=/a" becomes "COM2=/b\n". Where the first PORTAS section
  // has no such key, the text comes back unchanged, even if the key stands in another section or
  // behind a ';'.
  struct Caso {
    const char* nome;
    std::string texto, esperado; // after removing PORTAS / COM1
    // Only the row with the key twice in one section gives another value: removing "COM1=/a"
    // brings "COM1=/b" to light. A second section of the same name brings nothing to light, since
    // the reader stops at the first.
    const char* lido = "";       // PORTAS / COM1 read afterwards
  } casos[] = {
      {"middle line", "[PORTAS]\nCOM2=/b\nCOM1=/a\nCOM3=/c\n", "[PORTAS]\nCOM2=/b\nCOM3=/c\n"},
      {"CRLF, spaces and case kept around it", "; x\r\n[ portas ]\r\n  com1 = /a \r\n\r\nZ=1\r\n",
       "; x\r\n[ portas ]\r\n\r\nZ=1\r\n"},
      {"last line without a line end", "[PORTAS]\nCOM2=/b\nCOM1=/a", "[PORTAS]\nCOM2=/b\n"},
      {"only line, after a byte order mark", Bom + "[PORTAS]\nCOM1=/a\n", Bom + "[PORTAS]\n"},
      {"empty value", "[PORTAS]\nCOM1=\nX=1\n", "[PORTAS]\nX=1\n"},
      {"first of two lines, the one that is read", "[PORTAS]\nCOM1=/a\nCOM1=/b\n",
       "[PORTAS]\nCOM1=/b\n", "/b"},
      {"first section of two", "[PORTAS]\nX=1\nCOM1=/a\n[portas]\nCOM1=/b\n",
       "[PORTAS]\nX=1\n[portas]\nCOM1=/b\n"},
      {"NUL bytes and bad UTF-8 kept",
       Bytes({0, 0xFF, '\n'}) + "[PORTAS]\nCOM1=" + Bytes({0xFE, 0, '\n'}) + Bytes({0xC3, 0}),
       Bytes({0, 0xFF, '\n'}) + "[PORTAS]\n" + Bytes({0xC3, 0})},
      {"commented-out key stays", "[PORTAS]\n;COM1=/a\n", "[PORTAS]\n;COM1=/a\n"},
      {"key of another section stays", "[CONFIG]\nCOM1=/a\n[PORTAS]\n",
       "[CONFIG]\nCOM1=/a\n[PORTAS]\n"},
      {"key before any section stays", "COM1=/a\n[PORTAS]\nX=1\n", "COM1=/a\n[PORTAS]\nX=1\n"},
      {"missing section", "[OUTRA]\nCOM1=/a\n", "[OUTRA]\nCOM1=/a\n"},
      {"empty text", "", ""},
  };
  for (const auto& caso : casos) {
    const std::string resultado = TextoSemChave(caso.texto, "PORTAS", "COM1");
    EXPECT_EQ(resultado, caso.esperado) << caso.nome;
    // Reading back shows whether the line taken out was the one the reader uses.
    EXPECT_EQ(ValorNoTexto(resultado, "PORTAS", "COM1"), caso.lido) << caso.nome;
  }
}

} // namespace
