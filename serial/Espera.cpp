/*
 * Retries interrupted calls against one fixed deadline; the writer tries first and polls only when
 * the descriptor takes nothing.
 */
#include "Espera.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace Balanca {

int EsperarPor(int ADescritor, short AEventos, TRelogio::time_point APrazo) {
  for (;;) {
    pollfd alvo{ADescritor, AEventos, 0};
    if (poll(&alvo, 1, MilissegundosAte(APrazo)) < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (alvo.revents & POLLNVAL)
      return EBADF;
    // Tested before readiness, since poll can report POLLIN together with POLLHUP.
    if (alvo.revents & (POLLHUP | POLLERR))
      return EIO;
    if (alvo.revents & AEventos)
      return 0;
    // Checked after the poll, so a deadline already past still gets one look.
    if (TRelogio::now() >= APrazo)
      return ETIMEDOUT;
  }
}

int EscreverTudoOuErrno(int ADescritor, std::string_view ADados, TRelogio::time_point APrazo) {
  while (!ADados.empty()) {
    const ssize_t escritos = write(ADescritor, ADados.data(), ADados.size());
    if (escritos > 0) {
      // If 4 of 10 bytes went, the next write starts at the fifth.
      ADados.remove_prefix(static_cast<std::size_t>(escritos));
      continue;
    }
    if (escritos < 0 && errno == EINTR)
      continue;
    if (escritos < 0 && errno != EAGAIN)
      return errno;
    if (const int erro = EsperarPor(ADescritor, POLLOUT, APrazo))
      return erro;
  }
  return 0;
}

} // namespace Balanca
