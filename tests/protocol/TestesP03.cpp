// The status-word frame of each p03 model, read back by ACBr's reader that
// the model is named after (LeitoresAcbrP03.h). The readers themselves are
// held first to the replies the hosts were seen to read.

#include "LeitoresAcbrP03.h"
#include "Protocolos.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <vector>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

// The first mark is the decimal one, the second the grouping one: "7,318" is a little over seven
// kilograms, so its third decimal is grams.
const TFormatoNumero Virgula{",", "."};

// Frames hold control bytes and parity bits that would not print, so both the comparisons and the
// failure messages show them as hex pairs.
std::string Hex(std::string_view ABytes) {
  std::ostringstream saida;
  // setw lasts for one output only and is set again for each byte. The step through unsigned char
  // keeps 0xF5 from turning into a negative int, printed as fffffff5, where char is signed.
  for (const char byte : ABytes)
    saida << std::hex << std::setw(2) << std::setfill('0')
          << static_cast<int>(static_cast<unsigned char>(byte)) << ' ';
  return saida.str();
}

// STX, the three status words, the weight and tare fields, CR.
std::string Quadro(int ASwa, int ASwb, int ASwc, std::string_view APeso,
                   std::string_view ATara = "000000") {
  // The braces pick the list constructor, which refuses an int narrowed to char, hence the casts.
  // With six-character fields the frame is 4 + 6 + 6 + 1 = 17 bytes, the length from which the cut
  // and padded replies below are counted.
  std::string quadro{'\x02', static_cast<char>(ASwa), static_cast<char>(ASwb),
                     static_cast<char>(ASwc)};
  return quadro + std::string(APeso) + std::string(ATara) + "\x0D";
}

// The 2090 and 2090N readers get no weight from a lone frame (-9 and 0 in the table below), so
// what they are given is two frames back to back, 34 bytes.
std::string Duas(const std::string& AQuadro) {
  return AQuadro + AQuadro;
}

const char* NomeDoLeitor(TLeitorAcbrP03 ALeitor) {
  switch (ALeitor) {
  case TLeitorAcbrP03::Toledo:
    return "Toledo";
  case TLeitorAcbrP03::Toledo2090:
    return "Toledo2090";
  case TLeitorAcbrP03::Toledo2090N:
    return "Toledo2090N";
  case TLeitorAcbrP03::Toledo9091:
    return "Toledo9091";
  }
  // Reached only by a value outside the enumerators. With no default label above, compilers can
  // warn when a new reader is left out of the switch.
  return "?";
}

} // namespace

// Replies the real hosts were run against, and what each returned; a
// reader that strays from its host's code fails here.
TEST(LeitoresAcbrP03, LeemOQueOsHostsLeram) {
  using enum TLeitorAcbrP03;
  // Toledo's rows turn on bit 3 of the first status word: 0x75 has it clear, so 012345 is divided
  // by 1000 into 12.345; 0xED has it set, so 007318 is divided by 100 into 73.18. For 2090N the
  // rows put the edge at 32 bytes: 17 + 15 give 7.318, 17 + 14 give 0.
  const struct {
    TLeitorAcbrP03 Leitor;
    // An owned string and not a view, because Quadro and Duas return temporaries that are gone
    // once the table is built.
    std::string Resposta;
    // Kilograms, except for 9091, which gives grams (001000 reads 1000), or one of ACBr's negative
    // codes. The -0.12 of 2090 is no code but a weight with its sign, taken from the second status
    // word 0x72.
    double Lido;
  } casos[] = {
      {Toledo2090, Duas(Quadro(0x6C, 0x70, 0x20, "000100")), 1},
      {Toledo2090, Duas(Quadro(0x6C, 0x70, 0x20, "000731")), 7.31},
      {Toledo2090, Duas(Quadro(0x6C, 0x78, 0x20, "000731")), 7.31},
      {Toledo2090, Duas(Quadro(0x6C, 0x72, 0x20, "000012")), -0.12},
      {Toledo2090, Duas(Quadro(0x6C, 0x73, 0x20, "000000")), -10},
      {Toledo2090, Duas(Quadro(0x6C, 0x74, 0x20, "000000")), 0},
      {Toledo2090, Quadro(0x75, 0x70, 0x20, "007318"), -9},
      {Toledo2090, Duas(Quadro(0x75, 0x70, 0x20, "007318")), 73.18},
      {Toledo2090, Duas(Quadro(0x75, 0x70, 0x20, "07.318")), 7.318},
      {Toledo2090, Duas(Quadro(0x75, 0x70, 0x20, "12.345")), 12.345},
      {Toledo2090, Duas(Quadro(0x6C, 0x70, 0x20, "000731", "800000")), 7.318},
      {Toledo2090, Duas(Quadro(0x6C, 0x70, 0x20, "000731") + "\x2A"), 7.31},
      {Toledo2090, Duas(Quadro(0x75, 0x70, 0x20, "007318", "     0")), -9},
      {Toledo2090N, Duas(Quadro(0x75, 0x70, 0x20, "001000")), 1},
      {Toledo2090N, Duas(Quadro(0x75, 0x70, 0x20, "007318")), 7.318},
      {Toledo2090N, Quadro(0x75, 0x70, 0x20, "007318"), 0},
      {Toledo2090N, Quadro(0x75, 0x70, 0x20, "007318") + std::string(15, '\x0A'), 7.318},
      {Toledo2090N, Quadro(0x75, 0x70, 0x20, "007318") + std::string(14, '\x0A'), 0},
      {Toledo2090N, Duas(Quadro(0x75, 0x78, 0x20, "000000")), -1},
      {Toledo2090N, Duas(Quadro(0x75, 0x72, 0x20, "000120")), -2},
      {Toledo2090N, Duas(Quadro(0x75, 0x73, 0x20, "000000")), -10},
      {Toledo2090N, Duas(Quadro(0x75, 0x74, 0x20, "000000")), 0},
      {Toledo2090N, Duas(Quadro(0x75, 0x79, 0x20, "000000", "000500")), -1},
      {Toledo2090N, Duas(Quadro(0x75, 0x73, 0x20, "000000", "000500")), 0},
      {Toledo2090N, Duas(Quadro(0x75, 0x70, 0x20, "  7318")), 7.318},
      {Toledo2090N, "\x0D" + Quadro(0x75, 0x70, 0x20, "007318"), 0},
      {Toledo9091, Quadro(0x75, 0x70, 0x20, "001000"), 1000},
      {Toledo9091, Quadro(0x75, 0x70, 0x20, "012345"), 12345},
      {Toledo9091, Quadro(0x75, 0x70, 0x60, "007318"), 0},
      {Toledo9091, Quadro(0x75, 0x70, 0x30, "007318"), 731},
      {Toledo9091, Quadro(0x75, 0x70, 0xA0, "007318"), 0},
      {Toledo9091, Quadro(0x75, 0x78, 0x20, "007318"), 7318},
      {Toledo9091, Quadro(0x75, 0x72, 0x20, "000120"), 120},
      {Toledo, Quadro(0x75, 0x70, 0x20, "001000"), 1},
      {Toledo, Quadro(0x75, 0x70, 0x20, "012345"), 12.345},
      {Toledo, Quadro(0xF5, 0x70, 0x20, "007318"), 7.318},
      {Toledo, Quadro(0x65, 0x70, 0x20, "012345"), 12.345},
      {Toledo, Quadro(0xED, 0x70, 0x20, "007318"), 73.18},
      {Toledo, Quadro(0x7D, 0x70, 0x20, "012345"), 123.45},
      {Toledo, Quadro(0x6C, 0x70, 0x20, "001234"), 12.34},
      {Toledo, Quadro(0x74, 0x70, 0x20, "000731"), 0.731},
      {Toledo, Quadro(0x75, 0x78, 0x20, "007318"), 7.318},
      {Toledo, Quadro(0x75, 0x72, 0x20, "000120"), 0.12},
      {Toledo, Quadro(0x75, 0x74, 0x20, "031000"), 31},
      {Toledo, Quadro(0x75, 0x70, 0x20, "IIIIII"), -1},
      {Toledo, Quadro(0x75, 0x70, 0x20, "NNNNNN"), -2},
      {Toledo, Quadro(0x75, 0x70, 0x20, "SSSSSS"), -10},
      // "069998" with its checksum 03 is taken for a padrao frame.
      {Toledo, Quadro(0x75, 0x70, 0x60, "069998") + "\x03", 0},
      {Toledo, Quadro(0x75, 0x70, 0x60, "007318").substr(0, 15), 0},
      {Toledo, Quadro(0x75, 0x70, 0x60, "007318").substr(0, 16), 7.318},
      {Toledo, "", -9},
  };
  for (const auto& caso : casos) {
    // A new reader for each row: Toledo keeps its divisor, so after the 0xED row a shared one
    // would read the later three-decimal rows ten times too heavy.
    TLeitorAcbrDeP03 leitor(caso.Leitor);
    EXPECT_NEAR(leitor.Ler(caso.Resposta), caso.Lido, 1e-9)
        << NomeDoLeitor(caso.Leitor) << ": " << Hex(caso.Resposta);
  }
}

// Measured in one object: once a frame with SWA bit 3 set the divisor to
// 100, the frames that say three decimals read ten times too heavy.
TEST(LeitoresAcbrP03, OToledoGuardaODivisor) {
  // The four reads must go through this one object and in this order, since each expected value
  // depends on the divisor that the reads before it left.
  TLeitorAcbrDeP03 leitor(TLeitorAcbrP03::Toledo);
  EXPECT_NEAR(leitor.Ler(Quadro(0x75, 0x70, 0x20, "007318")), 7.318, 1e-9);
  EXPECT_NEAR(leitor.Ler(Quadro(0xED, 0x70, 0x20, "007318")), 73.18, 1e-9);
  // The same bytes as the first read, now 7318 / 100 instead of 7318 / 1000: bit 3 clear does not
  // bring the divisor back.
  EXPECT_NEAR(leitor.Ler(Quadro(0x75, 0x70, 0x20, "007318")), 73.18, 1e-9);
  // This frame has no status words at all, so it is read with whatever divisor is kept. The
  // literal is split because a hex escape would take the digits after it as its own.
  EXPECT_NEAR(leitor.Ler("\x02"
                         "07318\x03"),
              73.18, 1e-9);
}

// Each model's frame, as its reader takes it; the default serves Toledo
// and 9091 alike.
TEST(QuadroP03, CadaModeloLidoPeloSeuLeitor) {
  using enum TLeitorAcbrP03;
  // The enumerators brought in above are the readers', so the models are spelt in full. Indicador
  // has no reader named after it and so no pair here; its bytes are held in BytesDeCadaModelo.
  const struct {
    TModeloP03 Modelo;
    TLeitorAcbrP03 Leitor;
  } pares[] = {
      {TModeloP03::Toledo, Toledo},         {TModeloP03::Toledo, Toledo9091},
      {TModeloP03::Toledo2090, Toledo2090}, {TModeloP03::Toledo2090N, Toledo2090N},
      {TModeloP03::Toledo9091, Toledo9091},
  };
  for (const auto& par : pares) {
    TAjustesDoProtocolo ajustes;
    ajustes.ModeloP03 = par.Modelo;
    // One reader serves all the readings of a pair, as a host's object would, so a frame that set
    // SWA bit 3 would also spoil the Toledo readings after it.
    TLeitorAcbrDeP03 leitor(par.Leitor);
    // A negative weight (which `peso` does not take, but a reading may
    // hold) is a status for all but 2090, which reads it with its sign.
    std::vector<TLeituraEsperada> leituras(std::begin(LeiturasP03), std::end(LeiturasP03));
    // The figures are those of Toledo, 2090, 2090N and 9091, in that order. 9091 gives 0 because
    // its weight field carries no weight for a negative reading, only zeros or, from the Toledo
    // model, letters.
    leituras.push_back({"-1,500", -2, -1.5, -2, 0});
    for (const TLeituraEsperada& leitura : leituras) {
      const std::string quadro =
          QuadroDaLeitura(TProtocolo::P03, leitura.Leitura, Virgula, 0, ajustes);
      EXPECT_NEAR(leitor.Ler(quadro), leitura.Esperado(par.Leitor), 1e-9)
          << NomeDoModeloP03(par.Modelo) << " by " << NomeDoLeitor(par.Leitor) << ", "
          << leitura.Leitura << ": " << Hex(quadro);
    }
  }
}

TEST(QuadroP03, BytesDeCadaModelo) {
  // The defaults are three decimals, increment 1 and no checksum, so a row names only the settings
  // it departs from.
  const auto ajustes = [](TModeloP03 AModelo, int ACasas = 3, int AIncremento = 1,
                          bool ASoma = false) {
    TAjustesDoProtocolo a;
    a.ModeloP03 = AModelo;
    a.CasasDecimaisP03 = ACasas;
    a.IncrementoP03 = AIncremento;
    a.ChecksumP03 = ASoma;
    return a;
  };
  using enum TModeloP03;
  // Digits that do not fit are cut, not rounded: 7,318 with two decimals is 731, and increment 5
  // takes it down to 730. Overload is 0x73 for 2090 and 2090N, whose readers give -10 for it but 0
  // for the 0x74 of the other models. The checksum row adds up to 837 before its last byte, and
  // 0x3B (59) brings that to 896, seven times 128.
  const struct {
    TAjustesDoProtocolo Ajustes;
    const char* Leitura;
    std::string Esperado;
  } casos[] = {
      // SWA 65: three decimals, bit 3 clear; SWB "p"; SWC a space.
      {ajustes(Toledo), "1,000", Quadro(0x65, 0x70, 0x20, "001000")},
      {ajustes(Toledo, 3, 1, true), "1,000", Quadro(0x65, 0x70, 0x20, "001000") + "\x3B"},
      // Increment 2 as bit 4 alone (F5 with parity), down to an even gram;
      // two decimals set bit 3 (6C), 5 adds bit 4 (7C, parity FC).
      {ajustes(Toledo, 3, 2), "7,319", Quadro(0xF5, 0x70, 0x20, "007318")},
      {ajustes(Toledo, 2, 1), "7,318", Quadro(0x6C, 0x70, 0x20, "000731")},
      {ajustes(Toledo, 2, 5), "7,318", Quadro(0xFC, 0x70, 0x20, "000730")},
      {ajustes(Toledo), "IIIII", Quadro(0x65, 0x78, 0x20, "IIIIII")},
      {ajustes(Toledo), "-1,5", Quadro(0x65, 0x72, 0x20, "NNNNNN")},
      {ajustes(Toledo), "SSSSS", Quadro(0x65, 0x74, 0x20, "SSSSSS")},
      {ajustes(Toledo2090), "7,318", Duas(Quadro(0x65, 0x70, 0x20, "07.318"))},
      {ajustes(Toledo2090), "123,456", Duas(Quadro(0x65, 0x70, 0x20, "123.45"))},
      {ajustes(Toledo2090, 2), "7,318", Duas(Quadro(0x6C, 0x70, 0x20, "007.31"))},
      {ajustes(Toledo2090), "-1,5", Duas(Quadro(0x65, 0x72, 0x20, "01.500"))},
      {ajustes(Toledo2090), "SSSSS", Duas(Quadro(0x65, 0x73, 0x20, "000000"))},
      {ajustes(Toledo2090N), "7,318", Duas(Quadro(0x65, 0x70, 0x20, "007318"))},
      {ajustes(Toledo2090N), "SSSSS", Duas(Quadro(0x65, 0x73, 0x20, "000000"))},
      {ajustes(Toledo9091), "7,318", Quadro(0x65, 0x70, 0x20, "007318")},
      {ajustes(Toledo9091), "-1,5", Quadro(0x65, 0x72, 0x20, "000000")},
      // The description's own bits: increment 1 in bits 3-4 (ED), 5 as 11.
      {ajustes(Indicador), "1,000", Quadro(0xED, 0x70, 0x20, "001000")},
      {ajustes(Indicador, 3, 5), "7,319", Quadro(0x7D, 0x70, 0x20, "007315")},
      {ajustes(Indicador), "-1,5", Quadro(0xED, 0x72, 0x20, "001500")},
      {ajustes(Indicador), "SSSSS", Quadro(0xED, 0x74, 0x20, "000000")},
      {ajustes(Indicador), "1000,000", Quadro(0xED, 0x74, 0x20, "000000")},
  };
  // Each frame is built afresh from its own settings; price 0 is passed because these frames have
  // no field for it.
  for (const auto& caso : casos)
    EXPECT_EQ(Hex(QuadroDaLeitura(TProtocolo::P03, caso.Leitura, Virgula, 0, caso.Ajustes)),
              Hex(caso.Esperado))
        << NomeDoModeloP03(caso.Ajustes.ModeloP03) << " " << caso.Leitura;
}

TEST(QuadroP03, NomesDosModelos) {
  // The models are listed by hand, so a new one is covered only once it is added here.
  for (const auto modelo : {TModeloP03::Toledo, TModeloP03::Toledo2090, TModeloP03::Toledo2090N,
                            TModeloP03::Toledo9091, TModeloP03::Indicador}) {
    EXPECT_EQ(ModeloP03PorNome(NomeDoModeloP03(modelo)), modelo);
    EXPECT_NE(NomesDosModelosP03().find(NomeDoModeloP03(modelo)), std::string::npos);
  }
  // A name must match exactly: a capital letter, a trailing space or a missing prefix gives no
  // model rather than the nearest one.
  for (const char* desconhecido : {"", "Toledo", "2090N", "8530", "toledo "})
    EXPECT_FALSE(ModeloP03PorNome(desconhecido).has_value()) << desconhecido;
}

// Who reads 7,318 kg from which model: the README's list of pairs that
// read right, and of those that do not.
TEST(QuadroP03, QuemLeCadaModelo) {
  using enum TModeloP03;
  // What each reader returns for the model's frame, right or wrong. The 2090 frame says "07.318",
  // which 2090N takes as kilograms and still divides by 1000, hence 0.007318; the 2090N frame says
  // "007318", which 2090 divides by 100 into 73.18. Indicador's 0xED has bit 3 set, so Toledo
  // reads 73.18 there too.
  const struct {
    TModeloP03 Modelo;
    double Toledo, Toledo2090, Toledo2090N, Toledo9091;
  } casos[] = {
      {Toledo, 7.318, -9, 0, 7318},
      {Toledo2090, 7.318, 7.318, 0.007318, 0},
      {Toledo2090N, 7.318, 73.18, 7.318, 7318},
      {Toledo9091, 7.318, -9, 0, 7318},
      {Indicador, 73.18, -9, 0, 7318},
  };
  for (const auto& caso : casos) {
    TAjustesDoProtocolo ajustes;
    ajustes.ModeloP03 = caso.Modelo;
    const std::string quadro = QuadroDaLeitura(TProtocolo::P03, "7,318", Virgula, 0, ajustes);
    // Ties each column to its reader, so that a failure names the reader and not just the row.
    const std::pair<TLeitorAcbrP03, double> lidos[] = {
        {TLeitorAcbrP03::Toledo, caso.Toledo},
        {TLeitorAcbrP03::Toledo2090, caso.Toledo2090},
        {TLeitorAcbrP03::Toledo2090N, caso.Toledo2090N},
        {TLeitorAcbrP03::Toledo9091, caso.Toledo9091},
    };
    // The reader is made anew for each check, so no divisor passes from one frame to the next.
    for (const auto& [leitor, lido] : lidos)
      EXPECT_NEAR(TLeitorAcbrDeP03(leitor).Ler(quadro), lido, 1e-9)
          << NomeDoModeloP03(caso.Modelo) << " by " << NomeDoLeitor(leitor);
  }
}
