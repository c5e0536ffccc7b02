/*
 * Polls a condition every 2 ms, asking before it looks at the clock, so even a zero limit asks
 * once.
 */
#include "Prazos.h"

#include <thread>

namespace Balanca::Testes {

bool EsperarAte(const std::function<bool()>& ACondicao, std::chrono::milliseconds APrazo) {
  const auto prazo = std::chrono::steady_clock::now() + APrazo;
  while (!ACondicao()) {
    if (std::chrono::steady_clock::now() >= prazo)
      return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

} // namespace Balanca::Testes
