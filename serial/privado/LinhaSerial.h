#pragma once
// The serial line settings in the driver's terms, kept apart from the
// operations on the open device.

#include <termios.h>

namespace Balanca {

// Turns ALinha into a raw line with the asked speed, character size, parity
// ('N', 'E' or 'O'), stop bits (0 for one, 2 for two) and flow control, the
// receiver on and the modem status lines ignored. False, with ALinha not to
// be used, for a value the port cannot take.
bool MontarLinha(termios& ALinha, int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
                 bool AHardflow);

} // namespace Balanca
