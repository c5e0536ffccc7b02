#pragma once
// The one way the tool writes a moment: local time to the millisecond.

#include <string>

namespace Balanca {

// "2026-12-15 15:30:55.123" with ASeparador ' ' (the traffic log), or
// "2026-12-15T15:30:55.123" with 'T' (the state report). The time zone is
// read once, at the first call, not at every line.
std::string CarimboDeTempo(char ASeparador);

} // namespace Balanca
