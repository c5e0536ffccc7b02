// The line settings, as the host end of a virtual pair sees them.

#include "AjudaSerial.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

struct TLinhaPedida {
  int baud;
  int bits;
  char paridade;
  int stop;
  bool softflow;
  bool hardflow;
};

void ConfirmarModoCru(const termios& ALinha) {
  EXPECT_EQ(ALinha.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(ALinha.c_oflag & OPOST, 0u);
  EXPECT_EQ(ALinha.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXANY), 0u);
  EXPECT_EQ(ALinha.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  EXPECT_EQ(ALinha.c_cc[VMIN], 0);
  EXPECT_EQ(ALinha.c_cc[VTIME], 0);
}

} // namespace

TEST(Linha, HostVeAsConfiguracoesPedidas) {
  // A pty reports every character as 8 bits without a parity bit whatever was
  // asked, so the other settings carry the parity: PARODD and INPCK.
  const struct {
    TLinhaPedida pedida;
    speed_t velocidade;
    bool paridadeImpar, verificaParidade, doisStops;
  } casos[] = {
      {{9600, 8, 'N', 0, false, false}, B9600, false, false, false},
      {{19200, 8, 'N', 2, false, false}, B19200, false, false, true},
      {{1200, 7, 'E', 0, false, false}, B1200, false, true, false},
      {{115200, 8, 'O', 2, true, true}, B115200, true, true, true},
      {{4800, 5, 'N', 0, true, false}, B4800, false, false, false},
  };
  for (const auto& caso : casos) {
    const auto& p = caso.pedida;
    SCOPED_TRACE(testing::Message()
                 << p.baud << " " << p.bits << p.paridade << p.stop
                 << (p.softflow ? " xon/xoff" : "") << (p.hardflow ? " rts/cts" : ""));
    TParBloqueante par;
    TBlockSerial serial;
    serial.SetRaiseExcept(true);
    serial.Connect(par.CaminhoDoDispositivo());
    serial.Config(p.baud, p.bits, p.paridade, p.stop, p.softflow, p.hardflow);

    const termios linha = par.LinhaVistaPeloHost();
    EXPECT_EQ(cfgetospeed(&linha), caso.velocidade);
    EXPECT_EQ(cfgetispeed(&linha), caso.velocidade);
    EXPECT_EQ((linha.c_cflag & PARODD) != 0, caso.paridadeImpar);
    EXPECT_EQ((linha.c_iflag & INPCK) != 0, caso.verificaParidade);
    EXPECT_EQ((linha.c_cflag & CSTOPB) != 0, caso.doisStops);
    EXPECT_EQ((linha.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), p.softflow);
    EXPECT_EQ((linha.c_iflag & (IXON | IXOFF)) == 0, !p.softflow);
    EXPECT_EQ((linha.c_cflag & CRTSCTS) != 0, p.hardflow);
    if (p.bits == 8 && p.paridade == 'N') {
      EXPECT_EQ(linha.c_cflag & CSIZE, tcflag_t(CS8));
      EXPECT_EQ(linha.c_cflag & PARENB, 0u);
    }
    ConfirmarModoCru(linha);
  }
}

TEST(Linha, ValorQueAPortaNaoAceitaEhErroEMantemALinha) {
  const struct {
    const char* motivo;
    TLinhaPedida pedida;
  } casos[] = {
      {"unknown speed", {12345, 8, 'N', 0, false, false}},
      {"zero speed", {0, 8, 'N', 0, false, false}},
      {"nine data bits", {9600, 9, 'N', 0, false, false}},
      {"four data bits", {9600, 4, 'N', 0, false, false}},
      {"unknown parity", {9600, 8, 'X', 0, false, false}},
      {"one and a half stop bits", {9600, 8, 'N', 1, false, false}},
  };
  TParBloqueante par;
  TBlockSerial serial;
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  // Settings unlike any default, so that a partly applied refusal shows.
  serial.Config(19200, 8, 'O', 2, true, false);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.motivo);
    const auto& p = caso.pedida;
    const auto erro =
        ErroDe([&] { serial.Config(p.baud, p.bits, p.paridade, p.stop, p.softflow, p.hardflow); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_STREQ(erro->what(),
                 MensagemEsperada("22", "Invalid argument", par.CaminhoDoDispositivo()).c_str());
    EXPECT_TRUE(serial.InstanceActive());
    const termios linha = par.LinhaVistaPeloHost();
    EXPECT_EQ(cfgetospeed(&linha), speed_t(B19200));
    EXPECT_NE(linha.c_cflag & PARODD, 0u);
    EXPECT_NE(linha.c_cflag & CSTOPB, 0u);
    EXPECT_NE(linha.c_iflag & IXON, 0u);
    ConfirmarModoCru(linha);
  }
}
