/*
 * Opens a serial device non-blocking in raw mode and turns a would-block result into a poll
 * bounded by the caller's deadline. Enviar writes first and waits when the queue is full, while
 * Receber waits first and then reads; both go through Aguardar and go round again on EAGAIN or
 * EINTR. Failed system calls leave as EPortaDoHost through Falhar, which puts the text for errno
 * into the message.
 */
#include "PortaDoHost.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
  linha.c_cflag |= CS8 | CLOCAL | CREAD;
  linha.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Reads never block: poll does the waiting, with our deadline.
  linha.c_cc[VMIN] = 0;
  linha.c_cc[VTIME] = 0;
  return ::tcsetattr(ADescritor, TCSANOW, &linha) == 0;
}

int MilissegundosAte(TRelogio::time_point APrazo) {
  const auto falta = APrazo - TRelogio::now();
  if (falta <= TRelogio::duration::zero())
    return 0;
  // Rounded up, so poll never wakes a hair before the deadline and spins.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(falta).count();
  // The cap keeps the value within int. A longer deadline is served by the loop in Aguardar: with
  // 90 s left, poll gets 60,000 ms, then about 30,000.
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

} // namespace

TPortaDoHost::TPortaDoHost(const std::string& ACaminho) : FCaminho(ACaminho) {
  FDescritor = ::open(ACaminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FDescritor < 0)
    Falhar("abrir " + FCaminho, errno);
  if (!ConfigurarLinha(FDescritor)) {
    // The errno of the failed setup is saved before close can overwrite it. The destructor does
    // not run when a constructor throws, so the descriptor must be closed here.
    const int erro = errno;
    ::close(FDescritor);
    FDescritor = -1;
    Falhar("configurar " + FCaminho + " como porta serial", erro);
  }
}

TPortaDoHost::~TPortaDoHost() {
  if (FDescritor >= 0)
    ::close(FDescritor);
}

void TPortaDoHost::Falhar(const std::string& AAcao, int AErro) const {
  throw EPortaDoHost("não foi possível " + AAcao + ": " + std::strerror(AErro));
}

void TPortaDoHost::DescartarEntrada() {
  if (::tcflush(FDescritor, TCIFLUSH) != 0)
    Falhar("descartar a entrada de " + FCaminho, errno);
}

bool TPortaDoHost::Aguardar(short AEventos, TRelogio::time_point APrazo) {
  for (;;) {
    pollfd espera{FDescritor, AEventos, 0};
    const int prontos = ::poll(&espera, 1, MilissegundosAte(APrazo));
    if (prontos < 0 && errno == EINTR)
      continue;
    if (prontos < 0)
      Falhar("aguardar " + FCaminho, errno);
    // A hangup that comes together with POLLIN still counts as ready, so bytes sent before the
    // other end closed can be read.
    if (prontos > 0) {
      // The other end went away: reading or writing would only say EIO.
      if ((espera.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(espera.revents & POLLIN))
        throw EPortaDoHost("a outra ponta de " + FCaminho + " fechou");
      return true;
    }
    // A poll result of zero may just mean the 60 s cap, so the clock decides whether time ran out.
    if (TRelogio::now() >= APrazo)
      return false;
  }
}

void TPortaDoHost::Enviar(std::string_view ADados, TRelogio::time_point APrazo) {
  while (!ADados.empty()) {
    const ssize_t escritos = ::write(FDescritor, ADados.data(), ADados.size());
    if (escritos > 0) {
      // A write may take part of the data; the view moves past that part and the loop sends the
      // rest.
      ADados.remove_prefix(static_cast<std::size_t>(escritos));
      continue;
    }
    if (escritos < 0 && errno != EAGAIN && errno != EINTR)
      Falhar("escrever em " + FCaminho, errno);
    if (!Aguardar(POLLOUT, APrazo))
      throw EPortaDoHost("prazo esgotado ao escrever em " + FCaminho);
  }
}

std::string TPortaDoHost::Receber(TRelogio::time_point APrazo) {
  char pedaco[256];
  while (Aguardar(POLLIN, APrazo)) {
    const ssize_t lidos = ::read(FDescritor, pedaco, sizeof pedaco);
    if (lidos > 0)
      return std::string(pedaco, static_cast<std::size_t>(lidos));
    if (lidos == 0)
      throw EPortaDoHost("a outra ponta de " + FCaminho + " fechou");
    if (errno != EAGAIN && errno != EINTR)
      Falhar("ler de " + FCaminho, errno);
  }
  return {};
}

} // namespace Balanca::Consulta
