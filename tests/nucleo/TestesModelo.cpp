// The model's pure parts: what the immediate monitor takes from the host's
// bytes, and the line and price as users type them.

#include "Erros.h"
#include "LeitorDePedidos.h"
#include "LerPreco.h"
#include "Modelo.h"

#include <gtest/gtest.h>

using namespace Balanca;

namespace {

// "P" for a weight request, "$1234" for a price write, in order.
std::string Resumo(const std::vector<TPedidoDoHost>& APedidos) {
  // Prices lose their leading zeros here: a write of "000500" shows as "$500".
  std::string texto;
  for (const TPedidoDoHost& pedido : APedidos)
    texto += pedido.Tipo == TPedidoDoHost::TTipo::Peso ? "P"
                                                        : "$" + std::to_string(pedido.PrecoPorKg);
  return texto;
}

TEST(LeitorDePedidos, CadaPedidoEEscritaDePrecoEmOrdemMesmoPartidos) {
  const struct {
    TProtocolo Protocolo;
    // Each piece goes to its own Ler call, as a serial read may split a frame anywhere: STX
    // "0012", then "34" ETX, then ENQ must still add up to "$1234P".
    std::vector<std::string> Pedacos;
    std::string Esperado;
  } casos[] = {
      {TProtocolo::Padrao, {"\x05\x05"}, "PP"},
      // The plain scale takes no price write: only the ENQ after it counts.
      {TProtocolo::Padrao, {"\x02" "001234\x03\x05"}, "P"},
      {TProtocolo::Magellan, {"W\x05W"}, "PP"},
      {TProtocolo::P03, {"W"}, ""},
      {TProtocolo::PrixA, {"\x02" "001234\x03\x05"}, "$1234P"},
      {TProtocolo::PrixA, {"\x02" "0012", "34\x03", "\x05"}, "$1234P"},
      {TProtocolo::PrixA, {"\x05\x02" "000500\x03\x02" "000001\x03"}, "P$500$1"},
      // A broken write is dropped, and a request right after it still asks.
      {TProtocolo::PrixA, {"\x02" "0012\x05"}, "P"},
      {TProtocolo::PrixA, {"\x02" "0012345\x03\x05"}, "P"},
      {TProtocolo::PrixA, {"\x02" "001234\x05\x05"}, "PP"},
  };
  for (const auto& caso : casos) {
    // A fresh reader for each case, since it keeps an unfinished write between calls and would
    // carry it into the next one.
    TLeitorDePedidos leitor;
    std::string resumo;
    for (const std::string& pedaco : caso.Pedacos)
      resumo += Resumo(leitor.Ler(caso.Protocolo, pedaco));
    EXPECT_EQ(resumo, caso.Esperado) << NomeDoProtocolo(caso.Protocolo) << " " << caso.Esperado;
    // Complete or broken, no write may stay open at the end of a case. In STX "001234" ENQ ENQ,
    // the first ENQ both ends the write and counts as a request, hence "PP".
    EXPECT_FALSE(leitor.EscritaEmCurso()) << caso.Esperado;
  }
  // A write cut short by the end of the data is different: it yields nothing yet and stays open,
  // waiting for the rest.
  TLeitorDePedidos leitor;
  EXPECT_EQ(Resumo(leitor.Ler(TProtocolo::PrixA, "\x02" "00")), "");
  EXPECT_TRUE(leitor.EscritaEmCurso());
}

// Reading and writing back must give the same text, so a line shown to the user can be typed again
// as it stands.
TEST(LinhaDoModelo, LidaOuRecusada) {
  EXPECT_EQ(TextoDaLinha(LerLinha("9600,8,N,1")), "9600,8,N,1");
  EXPECT_EQ(TextoDaLinha(LerLinha("4800,7,E,1")), "4800,7,E,1");
  EXPECT_EQ(TextoDaLinha(LerLinha("1200,5,O,2")), "1200,5,O,2");
  EXPECT_EQ(TextoDaLinha(TLinhaSerial{}), "9600,8,N,1");
  // The match is exact: a lower-case parity, a leading space or a trailing comma is refused, as is
  // a speed that is merely close, such as 9601.
  for (const char* errada : {"", "9600", "9600,8,N", "9600,8,N,1,", "9600,9,N,1", "9600,4,N,1",
                             "9600,8,X,1", "9600,8,n,1", "9600,8,N,3", "9601,8,N,1", " 9600,8,N,1",
                             "9600,8,NN,1", "-9600,8,N,1"})
    EXPECT_THROW(LerLinha(errada), EAjusteDoModelo) << errada;
}

TEST(PrecoDoComando, LidoOuRecusado) {
  using Controle::LerPreco;
  // Prices become whole centavos, with comma or point alike. A single decimal is tenths, so "0,5"
  // gives 50 and not 5; the largest here, 999999, still fits the six digits of a price write.
  const std::pair<const char*, long long> bons[] = {
      {"12,34", 1234}, {"12.34", 1234}, {"5", 500}, {"0,5", 50}, {"0", 0}, {"9999,99", 999999}};
  for (const auto& [texto, centavos] : bons)
    EXPECT_EQ(LerPreco(texto), centavos) << texto;
  // "1,234" is refused rather than rounded or taken as thousands.
  for (const char* errado : {"", "-1", "1,234", "abc", "1,", ",5", "10000", "1 ,00", "1e3"})
    EXPECT_THROW(LerPreco(errado), EFilerError) << errado;
}

TEST(ProtocoloDoModelo, NomeDesconhecidoRecusadoComTodosOsNomes) {
  EXPECT_EQ(LerProtocolo("prix-a"), TProtocolo::PrixA);
  try {
    LerProtocolo("toledo");
    FAIL() << "aceitou toledo";
  } catch (const EAjusteDoModelo& erro) {
    // The list comes from NomesDosProtocolos itself, so a new protocol's name is expected in the
    // message without changing this test.
    EXPECT_NE(std::string(erro.what()).find(NomesDosProtocolos()), std::string::npos)
        << erro.what();
  }
}

} // namespace
