#pragma once
// A serial port's time-outs, set the one way the scale's device and the
// host's probe both need them.

namespace Balanca {

// The time-outs for the next ReadFile and WriteFile on the port AHandle.
// With ALeituraMs 0 a read takes what is there and returns at once;
// otherwise it waits up to ALeituraMs for the bytes it asks. AEscritaMs
// bounds a write (0 would mean no limit at all). The read that returns as
// soon as a first byte came (interval and multiplier both MAXDWORD) is not
// used: under Wine it waits out its whole constant even with bytes there.
// False, with GetLastError telling why, when the port refused them.
bool DefinirLimitesDaPorta(void* AHandle, unsigned long ALeituraMs, unsigned long AEscritaMs);

} // namespace Balanca
