#include "ParComEventos.h"

#include "Espera.h"

#include <QCoreApplication>

#include <algorithm>

#include <poll.h>

namespace Balanca::Testes {

void TParComEventos::Aguardar(short AEventos, std::chrono::steady_clock::time_point APrazo) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // A short look at the line, so that a quiet one does not spin; never past
  // the deadline.
  pollfd espera{Mestre(), AEventos, 0};
  poll(&espera, 1, std::min(MilissegundosAte(APrazo), 2));
}

} // namespace Balanca::Testes
