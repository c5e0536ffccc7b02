// The line settings, as the host end of a virtual pair sees them.

#include "AjudaSerial.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

struct TLinhaPedida {
  int baud;
  int bits;
  // 'N', 'E' and 'O' are accepted for none, even and odd. Other letters, such as 'X', are refused.
  char paridade;
  // A code and not a count: 0 asks for one stop bit and 2 for two, while 1 means one and a half
  // and is refused.
  int stop;
  bool softflow;
  bool hardflow;
};

void ConfirmarModoCru(const termios& ALinha) {
  EXPECT_EQ(ALinha.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(ALinha.c_oflag & OPOST, 0u);
  // IXON and IXOFF are left out of this mask because a line with software flow control is still
  // raw in every other respect.
  EXPECT_EQ(ALinha.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXANY), 0u);
  // Compared with the whole mask, since both bits must be set: CREAD enables the receiver and
  // CLOCAL ignores the modem control lines.
  EXPECT_EQ(ALinha.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  // With VMIN and VTIME both zero a read returns at once with whatever is there, so the driver
  // itself adds no waiting.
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
    // Even parity shows as INPCK without PARODD, odd parity as both, and no parity as neither.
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
    // termios keeps the output and input speeds apart, so setting only one of them would show
    // here.
    EXPECT_EQ(cfgetospeed(&linha), caso.velocidade);
    EXPECT_EQ(cfgetispeed(&linha), caso.velocidade);
    EXPECT_EQ((linha.c_cflag & PARODD) != 0, caso.paridadeImpar);
    EXPECT_EQ((linha.c_iflag & INPCK) != 0, caso.verificaParidade);
    EXPECT_EQ((linha.c_cflag & CSTOPB) != 0, caso.doisStops);
    // Two checks are needed to catch a half-set pair. If only IXON were on, both comparisons would
    // be false: the first fails when flow control was asked for, the second when it was not.
    EXPECT_EQ((linha.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), p.softflow);
    EXPECT_EQ((linha.c_iflag & (IXON | IXOFF)) == 0, !p.softflow);
    EXPECT_EQ((linha.c_cflag & CRTSCTS) != 0, p.hardflow);
    // Only for 8 bits without parity do these bits say something about the request. For the other
    // cases they would show the pty's fixed answer.
    if (p.bits == 8 && p.paridade == 'N') {
      EXPECT_EQ(linha.c_cflag & CSIZE, tcflag_t(CS8));
      EXPECT_EQ(linha.c_cflag & PARENB, 0u);
    }
    ConfirmarModoCru(linha);
  }
}

TEST(Linha, ValorQueAPortaNaoAceitaEhErroEMantemALinha) {
  // Each row spoils a single field of an otherwise accepted setting, so the refusal can only come
  // from that field.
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
  // One open port serves all the rows, so a refusal must also leave it fit for the next attempt.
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
    // 22 is EINVAL on Linux.
    EXPECT_STREQ(erro->what(),
                 MensagemEsperada("22", "Invalid argument", par.CaminhoDoDispositivo()).c_str());
    EXPECT_TRUE(serial.InstanceActive());
    const termios linha = par.LinhaVistaPeloHost();
    // The nine data bits row, for example, asks for 9600 without parity. Had its speed been
    // applied before the bits were refused, B9600 would show here instead of B19200.
    EXPECT_EQ(cfgetospeed(&linha), speed_t(B19200));
    EXPECT_NE(linha.c_cflag & PARODD, 0u);
    EXPECT_NE(linha.c_cflag & CSTOPB, 0u);
    EXPECT_NE(linha.c_iflag & IXON, 0u);
    ConfirmarModoCru(linha);
  }
}

namespace {

// Settings nobody would choose for the scale: slow, 7 bits with even parity
// and two stop bits, a cooked line that echoes, software flow control.
termios LinhaIncomum(const std::string& ADispositivo) {
  // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process, and
  // O_NONBLOCK keeps the opening from waiting for a carrier.
  const int fd = open(ADispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  termios linha{};
  EXPECT_EQ(tcgetattr(fd, &linha), 0);
  cfsetispeed(&linha, B1200);
  cfsetospeed(&linha, B1200);
  // CSIZE is a field of several bits and must be cleared first: CS7 combined with a CS8 already
  // there would still read as CS8.
  linha.c_cflag = (linha.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
  linha.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
  linha.c_iflag |= IXON | ICRNL;
  linha.c_oflag |= OPOST | ONLCR;
  // Differs from the zero of the raw mode, so a close that forgot the control characters would be
  // noticed.
  linha.c_cc[VMIN] = 1;
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &linha), 0);
  close(fd);
  // These are the settings asked for. The pty may keep fewer of them, so they are no reference for
  // a later comparison.
  return linha;
}

void EsperarMesmaLinha(const termios& AVista, const termios& AEsperada) {
  EXPECT_EQ(cfgetispeed(&AVista), cfgetispeed(&AEsperada));
  EXPECT_EQ(cfgetospeed(&AVista), cfgetospeed(&AEsperada));
  EXPECT_EQ(AVista.c_iflag, AEsperada.c_iflag);
  EXPECT_EQ(AVista.c_oflag, AEsperada.c_oflag);
  EXPECT_EQ(AVista.c_cflag, AEsperada.c_cflag);
  EXPECT_EQ(AVista.c_lflag, AEsperada.c_lflag);
  // The control characters include VMIN and VTIME, which the raw mode changes too.
  for (std::size_t i = 0; i < NCCS; ++i)
    EXPECT_EQ(AVista.c_cc[i], AEsperada.c_cc[i]) << "c_cc[" << i << "]";
}

} // namespace

// Another program may rely on the settings it left on the port: they come
// back at the close, also after the reopening that every reply makes.
TEST(Linha, PortaDevolvidaComoFoiEncontrada) {
  TParBloqueante par;
  LinhaIncomum(par.CaminhoDoDispositivo());
  const termios encontrada = par.LinhaVistaPeloHost(); // what the pty kept of it
  // If the pty had dropped the unusual settings, the comparison at the end could pass without
  // anything having been restored.
  ASSERT_EQ(cfgetospeed(&encontrada), speed_t(B1200));
  ASSERT_NE(encontrada.c_lflag & (ICANON | ECHO), 0u);

  TBlockSerial serial;
  // The second round opens a port that is still open. If it took the raw 9600 line for the one it
  // found, the close would restore that line and the final comparison would see B9600 instead of
  // B1200.
  for (int reabertura = 0; reabertura < 2; ++reabertura) {
    AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
    const termios aberta = par.LinhaVistaPeloHost();
    EXPECT_EQ(cfgetospeed(&aberta), speed_t(B9600));
    ConfirmarModoCru(aberta);
  }
  // Bytes go both ways before the close, so the restoring is checked after real use and not just
  // after opening.
  ASSERT_TRUE(par.Escrever("\x05"));
  ASSERT_EQ(serial.RecvPacket(static_cast<int>(PrazoGeneroso.count())), "\x05");
  serial.SetDeadlockTimeout(1000);
  const std::string quadro = "\x02"
                             "01000\x03";
  serial.SendString(quadro);
  EXPECT_EQ(par.LerAte(quadro.size()), quadro);
  serial.CloseSocket();
  EsperarMesmaLinha(par.LinhaVistaPeloHost(), encontrada);

  serial.CloseSocket(); // closing again changes nothing more
  EsperarMesmaLinha(par.LinhaVistaPeloHost(), encontrada);
}
