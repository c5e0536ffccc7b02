/*
 * Turns SIGINT and SIGTERM into an ordinary event-loop callback: the handler writes one byte into
 * a socket pair, and a QSocketNotifier on the other end drains it and then calls AFechar. The pair
 * must exist before a handler can write to it, so the sigaction calls come last.
 */
#include "Sinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int GParDeSinal[2] = {-1, -1};

// Only async-signal-safe work here: the window closes in the event loop. The
// write may change errno under whatever code the signal interrupted.
extern "C" void AoReceberSinal(int) {
  const int errnoInterrompido = errno;
  const char byte = 1;
  [[maybe_unused]] const auto escritos = ::write(GParDeSinal[0], &byte, 1);
  errno = errnoInterrompido;
}

void DescartarAvisos() {
  char byte;
  // Ends when the non-blocking socket is empty; signals that piled up before this point share one
  // call of AFechar.
  while (::read(GParDeSinal[1], &byte, 1) > 0) {
  }
}

} // namespace

void FecharAoReceberSinal(std::function<void()> AFechar) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GParDeSinal) != 0)
    return;
  ::fcntl(GParDeSinal[0], F_SETFL, O_NONBLOCK);
  ::fcntl(GParDeSinal[1], F_SETFL, O_NONBLOCK);
  auto* aviso = new QSocketNotifier(GParDeSinal[1], QSocketNotifier::Read, qApp);
  QObject::connect(aviso, &QSocketNotifier::activated, qApp, [AFechar = std::move(AFechar)] {
    DescartarAvisos();
    AFechar();
  });
  struct sigaction acao = {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &acao, nullptr);
  ::sigaction(SIGTERM, &acao, nullptr);
}
