#pragma once
// How long a test waits for something that normally takes microseconds, and
// the one way it waits for a condition: asking again until a limit.

#include <chrono>
#include <functional>

namespace Balanca::Testes {

using namespace std::chrono_literals;

// Long enough for a loaded machine, short enough to end a failed test.
inline constexpr std::chrono::milliseconds PrazoGeneroso = 10s;

// Asks ACondicao again and again, briefly resting in between, until it holds
// or APrazo passes; tells which.
bool EsperarAte(const std::function<bool()>& ACondicao,
                std::chrono::milliseconds APrazo = PrazoGeneroso);

} // namespace Balanca::Testes
