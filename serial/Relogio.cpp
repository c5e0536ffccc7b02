/*
 * Converts a wait into a steady-clock deadline, and a deadline back into milliseconds.
 */
#include "Relogio.h"

#include <algorithm>
#include <climits>

namespace Balanca {

using std::chrono::milliseconds;

TRelogio::time_point PrazoDe(int AMilissegundos) {
  return TRelogio::now() + milliseconds(std::max(AMilissegundos, 0));
}

int MilissegundosAte(TRelogio::time_point APrazo) {
  const auto resta = APrazo - TRelogio::now();
  if (resta <= TRelogio::duration::zero())
    return 0;
  // With 0.2 ms left this gives 1; the cap keeps a distant deadline within int.
  return static_cast<int>(
      std::min<long long>(std::chrono::ceil<milliseconds>(resta).count(), INT_MAX));
}

} // namespace Balanca
