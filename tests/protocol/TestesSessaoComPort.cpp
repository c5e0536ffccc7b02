// The Telnet side of an rfc2217:// port, byte for byte: what pyserial's
// rfc2217 handler (3.5, as Debian packages it) sends at open and waits for,
// and what RFC 2217 says of values out of range and of queries. The real
// handler itself reads the port in tests/rede.

#include "SessaoComPort.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Balanca;

// Appends byte by byte, so the zeros inside a baud rate do not end the string.
std::string B(std::initializer_list<int> ABytes) {
  std::string texto;
  for (const int b : ABytes)
    texto += static_cast<char>(b);
  return texto;
}

// Plain ints, so that they mix with option numbers and values in the lists given to B.
constexpr int IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;

// The scale at 9600 8N1; a client that sends APedido gets AResposta back.
struct TCaso {
  const char* nome;
  std::string pedido;
  std::string resposta;
};

TEST(SessaoComPort, CadaPedidoComSuaResposta) {
  // Server answers carry the client's command number plus 100, so 107 is the modem state
  // notification. 0xB0 is carrier detect, DSR and CTS on (0x80 + 0x20 + 0x10); a mask of 0x10 lets
  // only CTS through.
  const std::string notificacao = B({IAC, SB, 44, 107, 0xB0, IAC, SE});
  // In the opening, the notification goes right after WILL 44 and before the DO 44 that answers
  // the client's own WILL. Baud rates are four bytes, high byte first: 0x2580 is 9600.
  const TCaso casos[] = {
      {"pyserial's opening: only COM-PORT, SGA agreed; no echo",
       B({IAC, DO, 1, IAC, WILL, 3, IAC, DO, 3, IAC, DO, 44, IAC, WILL, 44}),
       B({IAC, WONT, 1, IAC, DO, 3, IAC, WILL, 3, IAC, WILL, 44}) + notificacao + B({IAC, DO, 44})},
      {"SET-BAUDRATE 9600 echoed", B({IAC, SB, 44, 1, 0, 0, 0x25, 0x80, IAC, SE}),
       B({IAC, SB, 44, 101, 0, 0, 0x25, 0x80, IAC, SE})},
      {"SET-BAUDRATE 0 asks the one in force", B({IAC, SB, 44, 1, 0, 0, 0, 0, IAC, SE}),
       B({IAC, SB, 44, 101, 0, 0, 0x25, 0x80, IAC, SE})},
      {"SET-DATASIZE 7", B({IAC, SB, 44, 2, 7, IAC, SE}), B({IAC, SB, 44, 102, 7, IAC, SE})},
      {"SET-DATASIZE 9 answered with the size in force", B({IAC, SB, 44, 2, 9, IAC, SE}),
       B({IAC, SB, 44, 102, 8, IAC, SE})},
      {"SET-PARITY even", B({IAC, SB, 44, 3, 3, IAC, SE}), B({IAC, SB, 44, 103, 3, IAC, SE})},
      {"SET-STOPSIZE 1", B({IAC, SB, 44, 4, 1, IAC, SE}), B({IAC, SB, 44, 104, 1, IAC, SE})},
      {"SET-CONTROL no flow control", B({IAC, SB, 44, 5, 1, IAC, SE}),
       B({IAC, SB, 44, 105, 1, IAC, SE})},
      {"SET-CONTROL DTR on", B({IAC, SB, 44, 5, 8, IAC, SE}), B({IAC, SB, 44, 105, 8, IAC, SE})},
      {"SET-CONTROL RTS off, then asked",
       B({IAC, SB, 44, 5, 12, IAC, SE, IAC, SB, 44, 5, 10, IAC, SE}),
       B({IAC, SB, 44, 105, 12, IAC, SE, IAC, SB, 44, 105, 12, IAC, SE})},
      {"PURGE-DATA receive", B({IAC, SB, 44, 12, 1, IAC, SE}), B({IAC, SB, 44, 112, 1, IAC, SE})},
      {"SET-MODEMSTATE-MASK then the lines it lets through", B({IAC, SB, 44, 11, 0x10, IAC, SE}),
       B({IAC, SB, 44, 111, 0x10, IAC, SE, IAC, SB, 44, 107, 0x10, IAC, SE})},
      {"a mask of 255 sent escaped, answered escaped", B({IAC, SB, 44, 10, IAC, IAC, IAC, SE}),
       B({IAC, SB, 44, 110, IAC, IAC, IAC, SE})},
      {"SIGNATURE asked", B({IAC, SB, 44, 0, IAC, SE}),
       B({IAC, SB, 44, 100}) + "balanca-virtual" + B({IAC, SE})},
      {"FLOWCONTROL-SUSPEND has no answer", B({IAC, SB, 44, 8, IAC, SE}), ""},
      {"an option unknown refused both ways", B({IAC, DO, 24, IAC, WILL, 31}),
       B({IAC, WONT, 24, IAC, DONT, 31})},
      {"DONT of an option never on is no news", B({IAC, DONT, 3, IAC, WONT, 44}), ""},
      {"another option's subnegotiation ignored", B({IAC, SB, 24, 1, IAC, SE}), ""},
  };
  for (const auto& caso : casos) {
    // A new session for each case, as settings last: after SET-DATASIZE 7 a shared one would
    // answer the size 9 request with 7 and not with the 8 expected.
    TSessaoComPort sessao(LinhaComPortDe(9600, 8, 'N', 0));
    TEfeitosComPort efeitos;
    sessao.Receber(caso.pedido, efeitos);
    EXPECT_EQ(efeitos.Resposta, caso.resposta) << caso.nome;
    EXPECT_TRUE(efeitos.Dados.empty()) << caso.nome;
    EXPECT_TRUE(efeitos.Erro.empty()) << caso.nome;
  }
}

TEST(SessaoComPort, DadosSemOsComandosE0xFFDobradoFeitoUm) {
  TSessaoComPort sessao(TLinhaComPort{});
  TEfeitosComPort efeitos;
  // The doubled IAC is one data byte, IAC 241 is a two-byte command that leaves nothing, and the
  // lone IAC at the end has its SB only in the next call. The session must therefore remember
  // where it stopped between reads.
  sessao.Receber(B({5, IAC, IAC, IAC, 241, 5, IAC}), efeitos);
  sessao.Receber(B({SB, 44, 12, 2, IAC, SE, 'W'}), efeitos);
  // Both calls add to the same effects object, so the data of the first is still there.
  EXPECT_EQ(efeitos.Dados, B({5, IAC, 5, 'W'}));
  // The value 2 purges the transmit buffer alone; 1 would be the receive one.
  EXPECT_TRUE(efeitos.PurgarTransmitidos);
  EXPECT_FALSE(efeitos.PurgarRecebidos);
  // Only 0xFF is doubled; other high bytes, such as 0xE0, go through unchanged.
  EXPECT_EQ(TSessaoComPort::Escapar(B({IAC, 0xE0, 0xFC, 2})), B({IAC, IAC, 0xE0, 0xFC, 2}));
}

TEST(SessaoComPort, LinhaDoHostComparadaComADaBalanca) {
  TSessaoComPort sessao(LinhaComPortDe(9600, 8, 'N', 0));
  TEfeitosComPort efeitos;
  EXPECT_FALSE(sessao.LinhaDifere());
  // Two settings arrive in one read and both must take effect: 8N1 becomes 7E1 on the host's side
  // only.
  sessao.Receber(B({IAC, SB, 44, 2, 7, IAC, SE, IAC, SB, 44, 3, 3, IAC, SE}), efeitos);
  EXPECT_TRUE(sessao.LinhaDifere());
  EXPECT_EQ(TextoDaLinhaComPort(sessao.LinhaDoHost()), "9600 7E1");
  // The difference is worked out against the scale's present line, so changing the scale to match
  // clears it without a word from the host. The 0 here stands for one stop bit.
  sessao.MudarLinhaDaBalanca(LinhaComPortDe(9600, 7, 'E', 0));
  EXPECT_FALSE(sessao.LinhaDifere());
}

TEST(SessaoComPort, SubnegociacaoSemFimEncerra) {
  TSessaoComPort sessao(TLinhaComPort{});
  TEfeitosComPort efeitos;
  // There is no IAC SE, and the 44 and 1 come on top of the maximum, so the limit is passed. The
  // session must then report an error instead of gathering bytes without end.
  sessao.Receber(B({IAC, SB, 44, 1}) + std::string(TSessaoComPort::MaximoDaSubnegociacao, 'x'),
                 efeitos);
  EXPECT_FALSE(efeitos.Erro.empty());
}

} // namespace
