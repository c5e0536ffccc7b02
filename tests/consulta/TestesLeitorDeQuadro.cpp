/*
 * Feeds TLeitorDeQuadro the bytes of a scale's answer in pieces, as a serial port may deliver
 * them, and checks the frame it finds between STX and ETX. Ler hands the pieces over in order to
 * one reader, which has to carry its state from one to the next. The tests cover where the cuts
 * fall, noise around the frame, the record of all bytes received, and a frame that stays put once
 * complete.
 */
#include "LeitorDeQuadro.h"
#include "Protocolo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Balanca::Consulta;
using namespace std::string_literals;

namespace {

const std::string Stx(1, Balanca::STX);
const std::string Etx(1, Balanca::ETX);

// nome labels a failure. For an unfinished frame carga is empty, as the reader must not hand out a
// partial payload.
struct Caso {
  const char* nome;
  std::vector<std::string> pedacos;
  bool completo;
  std::string carga;
};

TLeitorDeQuadro Ler(const std::vector<std::string>& APedacos) {
  TLeitorDeQuadro leitor;
  for (const auto& pedaco : APedacos)
    leitor.Acrescentar(pedaco);
  return leitor;
}

} // namespace

// In "second STX starts over" the reader gets STX 01 and then STX 02000 ETX: the second STX
// discards the 01, so the payload is 02000 and not 0102000.
TEST(LeitorDeQuadro, AchaOQuadroEmQualquerCorte) {
  const Caso casos[] = {
      {"whole", {Stx + "01000" + Etx}, true, "01000"},
      {"byte by byte", {Stx, "0", "1", "0", "0", "0", Etx}, true, "01000"},
      {"split in the payload", {Stx + "01", "000" + Etx}, true, "01000"},
      {"ETX alone last", {Stx + "IIIII", Etx}, true, "IIIII"},
      {"noise before STX", {"\x00\x7F"s + "ab", Stx + "NNNNN" + Etx}, true, "NNNNN"},
      {"ETX before any STX is noise", {Etx + Stx + "SSSSS" + Etx}, true, "SSSSS"},
      {"second STX starts over", {Stx + "01", Stx + "02000" + Etx}, true, "02000"},
      {"empty payload", {Stx + Etx}, true, ""},
      {"bytes after ETX", {Stx + "01000" + Etx + "\r\n"}, true, "01000"},
      {"missing ETX", {Stx + "01000"}, false, ""},
      {"only STX", {Stx}, false, ""},
      {"no STX", {"01000" + Etx}, false, ""},
      {"nothing", {}, false, ""},
  };
  for (const auto& caso : casos) {
    const TLeitorDeQuadro leitor = Ler(caso.pedacos);
    EXPECT_EQ(leitor.Completo(), caso.completo) << caso.nome;
    EXPECT_EQ(leitor.Carga(), caso.carga) << caso.nome;
  }
}

TEST(LeitorDeQuadro, GuardaTudoOQueChegou) {
  // The s suffix keeps the NUL: as a plain C string this literal would end at its first byte and
  // be empty.
  const std::string ruido = "\x00\x7F"s;
  const TLeitorDeQuadro leitor = Ler({ruido, Stx + "01", "000" + Etx + "\r"});
  EXPECT_EQ(leitor.Recebido(), ruido + Stx + "01000" + Etx + "\r");
  EXPECT_EQ(leitor.Carga(), "01000");
}

// A second whole frame comes after the first, and the payload must remain 01000.
TEST(LeitorDeQuadro, OQuadroNaoMudaDepoisDeCompleto) {
  TLeitorDeQuadro leitor = Ler({Stx + "01000" + Etx});
  leitor.Acrescentar(Stx + "99999" + Etx);
  EXPECT_TRUE(leitor.Completo());
  EXPECT_EQ(leitor.Carga(), "01000");
}
