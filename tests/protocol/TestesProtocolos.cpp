/*
 * Builds the frame that each protocol sends for a reading given as text, and checks it in three
 * ways: against exact bytes, by adding up its checksum independently, and by parsing it back with
 * readers that act as the hosts do. The rest covers what goes round the frames: protocol names,
 * the price a host writes, the total computed from it and the bytes that count as a request. The
 * tests share only the number format and two byte helpers, so they can run in any order. P03 is
 * touched here for its name, sum and request; its frames are held in TestesP03.cpp.
 */
#include "LeitoresDeHost.h"
#include "Protocolos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

// Decimal mark first, grouping mark second, which is how "1.234,500" comes to mean 1234.5 kg
// below.
const TFormatoNumero Virgula{",", "."};

// Turns a frame into hex pairs, so that a mismatch in control or checksum bytes can be read in the
// test's output.
std::string Hex(std::string_view ABytes) {
  std::ostringstream saida;
  for (const char byte : ABytes)
    saida << std::hex << std::setw(2) << std::setfill('0')
          << static_cast<int>(static_cast<unsigned char>(byte)) << ' ';
  return saida.str();
}

// Takes numbers because Prix A frames hold zero bytes: a string built from a literal would end at
// the first 0x00, while appending one char at a time keeps it.
std::string Bytes(std::initializer_list<int> ALista) {
  std::string bytes;
  for (const int byte : ALista)
    bytes += static_cast<char>(byte);
  return bytes;
}

} // namespace

TEST(Protocolos, NomesIdaEVolta) {
  // Checks both directions and the list of names, so a protocol missing from any of the three
  // fails here. A new protocol has to be added to this list by hand.
  for (const auto protocolo : {TProtocolo::Padrao, TProtocolo::P05, TProtocolo::Magellan,
                               TProtocolo::Digitron, TProtocolo::Quilos, TProtocolo::PrixA,
                               TProtocolo::P03}) {
    const std::string_view nome = NomeDoProtocolo(protocolo);
    EXPECT_EQ(ProtocoloPorNome(nome), protocolo) << nome;
    EXPECT_NE(NomesDosProtocolos().find(nome), std::string::npos) << nome;
  }
  // Lookup is exact: another case, a prefix or a trailing space must give nothing.
  for (const char* desconhecido : {"", "PADRAO", "toledo", "prix", "p05 "})
    EXPECT_FALSE(ProtocoloPorNome(desconhecido).has_value()) << desconhecido;
}

TEST(Protocolos, QuadrosExatos) {
  // Digitron sends hundredths, cut and not rounded: 0,045 is 4, padded to 00004, and the field
  // grows to 123456 for 1234,567 kg. Quilos keeps five characters, so 12,345 becomes 12,34, but
  // never drops below one decimal: 1234,5 takes six and 12345 goes as 12345,0. A reading that is
  // not well grouped, such as 1.23,4, passes through as it is.
  struct Caso {
    TProtocolo protocolo;
    const char* leitura;
    // Price per kilogram in centavos; only the Prix A rows give one.
    long long preco;
    TAjustesDoProtocolo ajustes;
    std::string esperado;
  } casos[] = {
      {TProtocolo::Padrao, "1,000", 0, {}, "\x02" "01000" "\x03"},
      {TProtocolo::Padrao, "IIIII", 0, {}, "\x02" "IIIII" "\x03"},
      {TProtocolo::P05, "1,000", 0, {}, "\x02" "01000" "\x0D"},
      {TProtocolo::P05, "SSSSS", 0, {}, "\x02" "SSSSS" "\x0D"},
      {TProtocolo::Magellan, "7,318", 0, {}, "\x02" "07318" "\x03"},
      {TProtocolo::Digitron, "1,000", 0, {}, "\x02" "00100" "\x03"},
      {TProtocolo::Digitron, "0,045", 0, {}, "\x02" "00004" "\x03"},
      {TProtocolo::Digitron, "NNNNN", 0, {}, "\x02" "NNNNN" "\x03"},
      {TProtocolo::Quilos, "1,000", 0, {}, "\x02" "1,000" "\x03"},
      {TProtocolo::Quilos, "0,045", 0, {}, "\x02" "0,045" "\x03"},
      {TProtocolo::Quilos, "12,345", 0, {}, "\x02" "12,34" "\x03"},
      {TProtocolo::Quilos, "123,456", 0, {}, "\x02" "123,4" "\x03"},
      {TProtocolo::Quilos, "1234,5", 0, {}, "\x02" "1234,5" "\x03"},
      {TProtocolo::Quilos, "12345", 0, {}, "\x02" "12345,0" "\x03"},
      {TProtocolo::Quilos, "-1,5", 0, {}, "\x02" "-1,500" "\x03"},
      {TProtocolo::Quilos, "IIIII", 0, {}, "\x02" "IIIII" "\x03"},
      // From 1000 kg the reading is shown grouped, and read back so.
      {TProtocolo::Quilos, "1.234,500", 0, {}, "\x02" "1234,5" "\x03"},
      {TProtocolo::Digitron, "1.234,567", 0, {}, "\x02" "123456" "\x03"},
      {TProtocolo::Digitron, "1.23,4", 0, {}, "\x02" "1.23,4" "\x03"},
      // S1 and S2 clear, weight, total, price, CR, then 0x7C: the bytes add
      // up to 0x384, and 0x7C brings them to a multiple of 256.
      {TProtocolo::PrixA, "1,000", 1234, {},
       Bytes({0x02, 0x00}) + "001000" + Bytes({0x00}) + "001234" "001234" + Bytes({0x0D, 0x7C})},
      // A reading with no weight to charge: letters in the weight field,
      // as the hosts' status tables read them; S1 says it as well.
      {TProtocolo::PrixA, "IIIII", 1234, {},
       Bytes({0x02, 0x01}) + "IIIIII" + Bytes({0x00}) + "000000" "001234" + Bytes({0x0D, 0xF0})},
      {TProtocolo::PrixA, "NNNNN", 1234, {},
       Bytes({0x02, 0x08}) + "NNNNNN" + Bytes({0x00}) + "000000" "001234" + Bytes({0x0D, 0xCB})},
      {TProtocolo::PrixA, "SSSSS", 1234, {},
       Bytes({0x02, 0x08}) + "SSSSSS" + Bytes({0x00}) + "000000" "001234" + Bytes({0x0D, 0xAD})},
      // R$ 19.999,90 still fits, S2 bit 0 its seventh digit; R$ 20.000,00
      // does not, and goes as out of range rather than as R$ 10.000,00.
      {TProtocolo::PrixA, "10,000", 199999, {},
       Bytes({0x02, 0x00}) + "010000" + Bytes({0x01}) + "999990" "199999" + Bytes({0x0D, 0x34})},
      {TProtocolo::PrixA, "20,000", 100000, {},
       Bytes({0x02, 0x08}) + "SSSSSS" + Bytes({0x00}) + "000000" "100000" + Bytes({0x0D, 0xB6})},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(Hex(QuadroDaLeitura(caso.protocolo, caso.leitura, Virgula, caso.preco, caso.ajustes)),
              Hex(caso.esperado))
        << NomeDoProtocolo(caso.protocolo) << " " << caso.leitura;
}

// The price 999 is passed to show that it leaves this frame alone. Text that is no number and the
// empty reading must also come out the same by both paths.
TEST(Protocolos, PadraoEhOQuadroDeSempre) {
  for (const char* leitura : {"1,000", "0,000", "123,456", "IIIII", "NNNNN", "SSSSS", "abc", ""})
    EXPECT_EQ(QuadroDaLeitura(TProtocolo::Padrao, leitura, Virgula, 999),
              MontarQuadro(CalcularStrAEnviar(leitura, Virgula)))
        << leitura;
}

// Each model's frame, read back the way its hosts read it, gives the weight
// on the platter or the status, down to the resolution the model carries.
TEST(Protocolos, OHostLeDeVoltaOPesoEOEstado) {
  // The resolution is the most that a frame may lose. Quilos is held to 0.01 because its five
  // characters turn 12,345 into 12,34. The lambdas capture nothing, which lets them convert to the
  // plain function pointer.
  struct Leitor {
    TProtocolo protocolo;
    double resolucao; // kg
    TLidoPeloHost (*ler)(std::string_view);
  } leitores[] = {
      {TProtocolo::Padrao, 0.001, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); }},
      {TProtocolo::P05, 0.001, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); }},
      {TProtocolo::Magellan, 0.001,
       [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Magellan, q); }},
      {TProtocolo::Digitron, 0.01,
       [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Digitron, q); }},
      {TProtocolo::Quilos, 0.01, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); }},
      {TProtocolo::PrixA, 0.001, [](std::string_view q) { return LerQuadroPrixA(q); }},
  };
  for (const auto& leitor : leitores) {
    const std::string nome(NomeDoProtocolo(leitor.protocolo));
    for (const double quilos : {0.0, 0.045, 1.0, 7.318, 12.345}) {
      std::ostringstream leitura;
      leitura << std::fixed << std::setprecision(3) << quilos;
      std::string texto = leitura.str();
      // Three fixed decimals always print a point, so the find cannot fail; it becomes the comma
      // that Virgula expects.
      texto[texto.find('.')] = ',';
      const TLidoPeloHost lido = leitor.ler(QuadroDaLeitura(leitor.protocolo, texto, Virgula, 0));
      EXPECT_EQ(lido.Estado, "peso") << nome << " " << texto;
      // The error may go one way only, because frames cut digits: 0,045 read back from Digitron as
      // 0.04 is 0.005 short, within 0.01. Had it been rounded up to 0.05, the difference of -0.005
      // would fail the next check, whose -1e-9 allows just for floating-point noise.
      EXPECT_LE(quilos - lido.Quilos, leitor.resolucao) << nome << " " << texto;
      EXPECT_GE(quilos - lido.Quilos, -1e-9) << nome << " " << texto;
    }
    const std::pair<std::string_view, std::string> estados[] = {
        {CodigoPesoInstavel, "instavel"},
        {CodigoPesoNegativo, "negativo"},
        {CodigoSobrepeso, "sobrepeso"},
    };
    // A status has to come back as its own name and not as a weight, whatever letters or bits the
    // protocol uses for it.
    for (const auto& [codigo, estado] : estados)
      EXPECT_EQ(leitor.ler(QuadroDaLeitura(leitor.protocolo, codigo, Virgula, 0)).Estado, estado)
          << nome << " " << codigo;
  }
}

TEST(Protocolos, SomasConferidasPorFora) {
  for (const char* leitura : {"0,000", "1,000", "9,999", "IIIII", "SSSSS"}) {
    const std::string prix = QuadroDaLeitura(TProtocolo::PrixA, leitura, Virgula, 98765);
    // All eight bits of each byte count here, the checksum included, and the whole frame must add
    // up to a multiple of 256.
    unsigned soma = 0;
    for (const char byte : prix)
      soma += static_cast<unsigned char>(byte);
    EXPECT_EQ(soma % 256, 0u) << leitura;

    const std::string p03 = QuadroDaLeitura(TProtocolo::P03, leitura, Virgula, 0, {3, true});
    // P03 sums seven bits, since the top one may carry parity: 0xF5 counts as 0x75.
    unsigned soma7 = 0;
    for (const char byte : p03)
      soma7 += static_cast<unsigned char>(byte) & 0x7Fu;
    EXPECT_EQ(soma7 % 128, 0u) << leitura;
  }
}

TEST(Protocolos, PrecoETotal) {
  const TLidoPeloHost lido = LerQuadroPrixA(QuadroDaLeitura(TProtocolo::PrixA, "2,500", Virgula, 1234));
  EXPECT_EQ(lido.Estado, "peso");
  EXPECT_DOUBLE_EQ(lido.PrecoPorKg, 12.34);
  EXPECT_DOUBLE_EQ(lido.Total, 30.85);
  // The product of price and grams is divided by 1000: 1 x 500 is half a centavo and goes up to 1,
  // while 1 x 499 goes down to 0.
  EXPECT_EQ(TotalEmCentavos(1, 500), 1);   // half a centavo rounds up
  EXPECT_EQ(TotalEmCentavos(1, 499), 0);
  // The product, 999998000001, is far beyond 32 bits, so the multiplication has to be done in 64.
  EXPECT_EQ(TotalEmCentavos(999999, 999999), 999998000LL);
  EXPECT_TRUE(TemPreco(TProtocolo::PrixA));
  EXPECT_FALSE(TemPreco(TProtocolo::Padrao));
}

TEST(Protocolos, EscritaDePreco) {
  // The six digits are decimal in spite of the leading zeros; read as octal they would give 668.
  EXPECT_EQ(LerEscritaDePreco("\x02" "001234" "\x03"), 1234);
  // Zero is a price like another, and must not be confused with the empty result that means "not a
  // price write".
  EXPECT_EQ(LerEscritaDePreco("\x02" "000000" "\x03"), 0);
  // Each string breaks one rule: five digits, seven digits, a letter, no ETX, no STX, a byte after
  // ETX, and a bare ENQ.
  for (const char* outro : {"\x02" "01234" "\x03", "\x02" "0012345" "\x03", "\x02" "00123a" "\x03",
                            "\x02" "001234", "001234" "\x03", "\x02" "001234" "\x03\x05", "\x05"})
    EXPECT_FALSE(LerEscritaDePreco(outro).has_value()) << Hex(outro);
}

TEST(Protocolos, SoOBytePedidoSozinhoEhPedido) {
  for (const auto protocolo : {TProtocolo::Padrao, TProtocolo::P05, TProtocolo::Magellan,
                               TProtocolo::Digitron, TProtocolo::Quilos, TProtocolo::PrixA,
                               TProtocolo::P03}) {
    const std::string nome(NomeDoProtocolo(protocolo));
    for (const char pedido : BytesDePedido(protocolo)) {
      EXPECT_TRUE(EhPedido(protocolo, std::string(1, pedido))) << nome;
      // Even two bytes that are each a request make none together: P05 takes ENQ and W apart, but
      // not ENQ followed by W.
      for (const std::string& outro : {std::string(2, pedido), std::string(1, pedido) + "\x0D",
                                       std::string("\x0D") + pedido, std::string("\x05W"),
                                       std::string()})
        EXPECT_FALSE(EhPedido(protocolo, outro)) << nome << " " << Hex(outro);
    }
  }
  // Which byte asks which model: ENQ, W, or both where a host of the model
  // asks with W.
  const std::pair<TProtocolo, std::string_view> pedidos[] = {
      {TProtocolo::Padrao, "\x05"}, {TProtocolo::P05, "\x05W"},    {TProtocolo::Magellan, "W"},
      {TProtocolo::Digitron, "\x05"}, {TProtocolo::Quilos, "\x05"}, {TProtocolo::PrixA, "\x05W"},
      {TProtocolo::P03, "\x05"}};
  // Both bytes are tried on every protocol, so a byte accepted where it should not be fails just
  // as a refused one does. The loop above cannot show that, as it goes by what BytesDePedido
  // itself returns.
  for (const auto& [protocolo, bytes] : pedidos)
    for (const char byte : std::string_view("\x05W"))
      EXPECT_EQ(EhPedido(protocolo, std::string(1, byte)), bytes.find(byte) != std::string_view::npos)
          << NomeDoProtocolo(protocolo) << " " << Hex(std::string(1, byte));
}
