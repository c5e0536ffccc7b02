/*
 * Puts faults on the scale's replies and checks what would reach the host. Definir arms a fault
 * from a text command; each ResponderPedido then takes a whole frame and says whether to send it,
 * with which bytes and delay, and which faults struck. Silence, cut and noise are counted and run
 * out as replies are asked for, so the order of calls matters; a delay has no count.
 */
#include "Erros.h"
#include "FalhasNaLinha.h"

#include <gtest/gtest.h>

using namespace Balanca;

namespace {

// The literal is split because a hex escape takes every hex digit after it: "\x0201000" would be
// one oversized character.
const std::string Quadro = "\x02" "01000" "\x03";

} // namespace

TEST(FalhasNaLinha, CadaFalhaValeParaAsProximasNRespostas) {
  TFalhasNaLinha falhas;
  falhas.Definir("silencio 2");
  falhas.Definir("corte 1");
  falhas.Definir("ruido 1");
  EXPECT_EQ(falhas.Descrever(), "silencio=2 atraso=0 corte=1 ruido=1");

  // Silence goes first and does not spend the others: after two unsent replies, the cut and the
  // noise still have their one reply each.
  for (int i = 0; i < 2; ++i) {
    const auto resposta = falhas.ResponderPedido(Quadro);
    EXPECT_FALSE(resposta.Enviar);
    EXPECT_EQ(resposta.Falhas, "silencio");
  }
  // Cut and noise together: noise, STX and two payload bytes, no ETX.
  const auto ferida = falhas.ResponderPedido(Quadro);
  EXPECT_TRUE(ferida.Enviar);
  EXPECT_EQ(ferida.Bytes, std::string(TFalhasNaLinha::BytesDeRuido) + "\x02" "01");
  EXPECT_EQ(ferida.Falhas, "corte ruido");

  const auto inteira = falhas.ResponderPedido(Quadro);
  EXPECT_EQ(inteira.Bytes, Quadro);
  EXPECT_EQ(inteira.Falhas, "");
  EXPECT_TRUE(falhas.Nenhuma());
  EXPECT_EQ(falhas.Descrever(), "nenhuma");
}

TEST(FalhasNaLinha, AtrasoValeAteSerLimpo) {
  TFalhasNaLinha falhas;
  falhas.Definir("atraso 250");
  for (int i = 0; i < 3; ++i) {
    const auto resposta = falhas.ResponderPedido(Quadro);
    EXPECT_EQ(resposta.AtrasoMs, 250);
    EXPECT_EQ(resposta.Bytes, Quadro);
  }
  falhas.Definir("nenhuma");
  EXPECT_EQ(falhas.ResponderPedido(Quadro).AtrasoMs, 0);
}

TEST(FalhasNaLinha, ArgumentosRecusadosNaoMudamNada) {
  TFalhasNaLinha falhas;
  falhas.Definir("silencio 1");
  for (const char* errado : {"", "silencio", "silencio -1", "silencio 1x", "silencio 2000000",
                             "atraso 60001", "corte abc", "barulho 1", "nenhuma agora", "ruido  1"})
    EXPECT_THROW(falhas.Definir(errado), EFilerError) << errado;
  // A refused command leaves the earlier setting whole: silence is still 1, neither cleared by
  // "nenhuma agora" nor replaced by "silencio 2000000".
  EXPECT_EQ(falhas.Descrever(), "silencio=1 atraso=0 corte=0 ruido=0");
}

TEST(FalhasNaLinha, RuidoNuncaPareceQuadro) {
  // Noise holding STX or ETX could open or close a false frame at the host, which would hide the
  // fault being simulated.
  for (const char byte : TFalhasNaLinha::BytesDeRuido)
    for (const char controle : {'\x02', '\x03', '\x05', '\x0D', '\x06', 'W'})
      EXPECT_NE(byte, controle);
}

// The two-byte frame is the tightest case: the cut must leave something yet be shorter, so exactly
// one byte, the STX, remains.
TEST(FalhasNaLinha, CorteNuncaLevaOFim) {
  for (const std::string& quadro : {Quadro, std::string("\x02" "123456" "\x03"),
                                   std::string(23, 'x'), std::string("\x02\x03")}) {
    const std::string cortado = QuadroCortado(quadro);
    EXPECT_FALSE(cortado.empty());
    EXPECT_LT(cortado.size(), quadro.size());
    EXPECT_EQ(quadro.substr(0, cortado.size()), cortado);
  }
}
