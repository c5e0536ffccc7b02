#pragma once
// The one clock of every deadline, on every system: the scale's port, the
// host's probe and the tests count time the same way, so that a deadline
// means the same everywhere.

#include <chrono>

namespace Balanca {

using TRelogio = std::chrono::steady_clock;

// AMilissegundos from now; a negative count is now.
TRelogio::time_point PrazoDe(int AMilissegundos);

// What is left until APrazo, for poll or a port's time-out: rounded up, so
// that a wait never ends before its deadline and spins; 0 once it has passed.
int MilissegundosAte(TRelogio::time_point APrazo);

} // namespace Balanca
