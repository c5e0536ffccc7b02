/*
 * Waits for a descriptor to report anew that it can be written, through an epoll instance of its
 * own with an edge-triggered watch. The constructor and EsquecerAEscrita drain what is pending, so
 * Aguardar answers only to what comes later, or gives up at its deadline. When the epoll cannot be
 * set up, FEpoll stays -1 and waiting returns false at once.
 */
#include "LeituraDoPar.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Balanca {

namespace {

// Unix 98 pty device ends take these eight majors.
constexpr unsigned MaiorPrimeiroPts = 136;
constexpr unsigned MaiorUltimoPts = 143;

} // namespace

bool EhPseudoTerminal(int ADescritor) {
  struct stat estado {};
  if (fstat(ADescritor, &estado) != 0 || !S_ISCHR(estado.st_mode))
    return false;
  const unsigned maior = major(estado.st_rdev);
  return maior >= MaiorPrimeiroPts && maior <= MaiorUltimoPts;
}

TLeituraDoPar::TLeituraDoPar(int ADescritor) : FEpoll(epoll_create1(EPOLL_CLOEXEC)) {
  if (FEpoll < 0)
    return;
  epoll_event evento{};
  evento.events = EPOLLOUT | EPOLLET;
  if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescritor, &evento) != 0) {
    close(FEpoll);
    FEpoll = -1;
    return;
  }
  // An edge-triggered watch reports the state it finds once: not news.
  Consumir(0);
}

TLeituraDoPar::~TLeituraDoPar() {
  if (FEpoll >= 0)
    close(FEpoll);
}

void TLeituraDoPar::EsquecerAEscrita() {
  if (FEpoll >= 0)
    Consumir(0);
}

bool TLeituraDoPar::Consumir(int AMilissegundos) {
  epoll_event evento{};
  bool houve = false;
  int espera = AMilissegundos;
  // Only the first wait may sleep; after an event the rest use 0 and just empty the queue.
  while (epoll_wait(FEpoll, &evento, 1, espera) > 0) {
    houve = true;
    espera = 0;
  }
  return houve;
}

bool TLeituraDoPar::Aguardar(TRelogio::time_point APrazo) {
  if (FEpoll < 0)
    return false;
  for (;;) {
    // Rounded up, so that 0.3 ms left sleeps 1 ms instead of counting as expired.
    const auto falta =
        std::chrono::ceil<std::chrono::milliseconds>(APrazo - TRelogio::now()).count();
    if (falta <= 0)
      return false;
    epoll_event evento{};
    // Long waits go in slices of at most 60000 ms, which also keeps the cast within int; a slice
    // that ends empty recomputes what is left.
    const int prontos =
        epoll_wait(FEpoll, &evento, 1, static_cast<int>(std::min<long long>(falta, 60000)));
    if (prontos > 0)
      return true;
    if (prontos < 0 && errno != EINTR)
      return false;
  }
}

} // namespace Balanca
