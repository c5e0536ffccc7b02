#include "Sinais.h"

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Balanca {

namespace {

int GParDeSinal[2] = {-1, -1};

// Only async-signal-safe work here: the face closes in its event loop. The
// write may change errno under whatever code the signal interrupted.
extern "C" void AoReceberSinal(int) {
  const int errnoInterrompido = errno;
  const char byte = 1;
  [[maybe_unused]] const auto escritos = ::write(GParDeSinal[0], &byte, 1);
  errno = errnoInterrompido;
}

sigset_t SinaisDeFecho() {
  sigset_t sinais;
  sigemptyset(&sinais);
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&sinais, sinal);
  return sinais;
}

void SoltarSinaisDeFecho() {
  const sigset_t sinais = SinaisDeFecho();
  ::pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);
}

void DescartarAvisos() {
  char byte;
  while (::read(GParDeSinal[1], &byte, 1) > 0) {
  }
}

} // namespace

void ReterSinaisDeFecho() {
  const sigset_t sinais = SinaisDeFecho();
  ::pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
}

std::unique_ptr<TVigia> FecharAoReceberSinal(TEventos& AEventos, std::function<void()> AFechar) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GParDeSinal) != 0) {
    // Without the pair a signal ends the tool as it would any program,
    // rather than not at all.
    SoltarSinaisDeFecho();
    return nullptr;
  }
  ::fcntl(GParDeSinal[0], F_SETFL, O_NONBLOCK);
  ::fcntl(GParDeSinal[1], F_SETFL, O_NONBLOCK);
  auto vigia = AEventos.Vigiar(GParDeSinal[1], false, [AFechar = std::move(AFechar)] {
    DescartarAvisos();
    AFechar();
  });
  struct sigaction acao = {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  for (const int sinal : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(sinal, &acao, nullptr);
  // A program that started the tool with them held must not keep it deaf
  // to them either.
  SoltarSinaisDeFecho();
  return vigia;
}

} // namespace Balanca
