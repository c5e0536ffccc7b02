/*
 * Drives the host's end of the line through one descriptor, either a serial device set up here or
 * a socket connected by ConectarNaRede. Sending and receiving take an absolute deadline, and
 * failures become EPortaDoHost. A request runs as DescartarEntrada, Enviar, then Receber until the
 * caller has its frame; FRede and FTelnet, set while connecting, choose how the bytes are treated
 * on the way.
 */
#include "PortaDoHost.h"

#include "Espera.h"
#include "FormaDaPorta.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace Balanca::Consulta {

namespace {

bool ConfigurarLinha(int ADescritor) {
  termios linha{};
  if (::tcgetattr(ADescritor, &linha) != 0)
    return false;
  cfmakeraw(&linha);
  cfsetispeed(&linha, B9600);
  cfsetospeed(&linha, B9600);
  linha.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem lines, so a cable without carrier still works; CREAD turns the
  // receiver on.
  linha.c_cflag |= CS8 | CLOCAL | CREAD;
  linha.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads never block: poll does the waiting, with our deadline.
  linha.c_cc[VMIN] = 0;
  linha.c_cc[VTIME] = 0;
  return ::tcsetattr(ADescritor, TCSANOW, &linha) == 0;
}

} // namespace

TPortaDoHost::TPortaDoHost(const std::string& ACaminho) : FCaminho(ACaminho) {
  if (ACaminho.rfind("tcp://", 0) == 0 || ACaminho.rfind("rfc2217://", 0) == 0) {
    ConectarNaRede();
    return;
  }
  // O_NOCTTY keeps the device from becoming the program's controlling terminal, and O_NONBLOCK
  // keeps open from waiting for a carrier.
  FDescritor = ::open(ACaminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FDescritor < 0)
    LancarNaoFoiPossivel("abrir " + FCaminho, errno);
  if (!ConfigurarLinha(FDescritor)) {
    // close may overwrite errno, so the reason is saved first. The descriptor is closed here
    // because the destructor does not run when the constructor throws.
    const int erro = errno;
    ::close(FDescritor);
    FDescritor = -1;
    LancarNaoFoiPossivel("configurar " + FCaminho + " como porta serial", erro);
  }
}

TPortaDoHost::~TPortaDoHost() {
  if (FDescritor >= 0)
    ::close(FDescritor);
}

void TPortaDoHost::LancarNaoFoiPossivel(const std::string& AAcao, int AErro) const {
  throw EPortaDoHost("não foi possível " + AAcao + ": " + std::strerror(AErro));
}

void TPortaDoHost::LancarOutraPontaFechou() const {
  throw EPortaDoHost("a outra ponta de " + FCaminho + " fechou");
}

void TPortaDoHost::DescartarEntrada() {
  if (FRede) {
    // Telnet's answers are read, not dropped: a command cut in two would
    // make the next data look like its end.
    char pedaco[256];
    ssize_t lidos = 0;
    // The socket is non-blocking, so recv returns -1 once the queue is empty and the loop ends.
    // The data DadosDaRede returns is dropped; only the Telnet state it updates is kept.
    while ((lidos = ::recv(FDescritor, pedaco, sizeof pedaco, 0)) > 0)
      DadosDaRede(std::string_view(pedaco, static_cast<std::size_t>(lidos)));
    return;
  }
  if (::tcflush(FDescritor, TCIFLUSH) != 0)
    LancarNaoFoiPossivel("descartar a entrada de " + FCaminho, errno);
}

// Sorts the wait's result: a time-out is an ordinary false, EIO means the peer has gone, and any
// other error is thrown with the system's reason.
bool TPortaDoHost::Aguardar(short AEventos, TRelogio::time_point APrazo) {
  const int erro = EsperarPor(FDescritor, AEventos, APrazo);
  if (erro == ETIMEDOUT)
    return false;
  if (erro == EIO)
    LancarOutraPontaFechou();
  if (erro != 0)
    LancarNaoFoiPossivel("aguardar " + FCaminho, erro);
  return true;
}

void TPortaDoHost::Enviar(std::string_view ADados, TRelogio::time_point APrazo) {
  // In a Telnet stream the byte 255 opens a command, so data is escaped before it is written.
  const std::string escapado = FTelnet ? TSessaoComPort::Escapar(ADados) : std::string(ADados);
  const int erro = EscreverTudoOuErrno(FDescritor, escapado, APrazo);
  if (erro == ETIMEDOUT)
    throw EPortaDoHost("prazo esgotado ao escrever em " + FCaminho);
  if (erro == EIO)
    LancarOutraPontaFechou();
  if (erro != 0)
    LancarNaoFoiPossivel("escrever em " + FCaminho, erro);
}

std::string TPortaDoHost::Receber(TRelogio::time_point APrazo) {
  char pedaco[256];
  // The deadline is a fixed instant, so another turn does not extend it: with 2000 ms allowed and
  // Telnet commands alone arriving at 500, 1500 remain for data.
  while (Aguardar(POLLIN, APrazo)) {
    const ssize_t lidos = ::read(FDescritor, pedaco, sizeof pedaco);
    if (lidos > 0 && FRede) {
      // Telnet alone is no reply: wait on for data.
      if (std::string dados =
              DadosDaRede(std::string_view(pedaco, static_cast<std::size_t>(lidos)));
          !dados.empty())
        return dados;
      continue;
    }
    if (lidos > 0)
      return std::string(pedaco, static_cast<std::size_t>(lidos));
    if (lidos == 0)
      LancarOutraPontaFechou();
    // EAGAIN and EINTR only mean that nothing was read this time, so the loop waits again.
    if (errno != EAGAIN && errno != EINTR)
      LancarNaoFoiPossivel("ler de " + FCaminho, errno);
  }
  return {};
}

} // namespace Balanca::Consulta
