#pragma once
// Whether a port of this library can run at a speed, for whoever checks a
// line's settings before any port is opened.

namespace Balanca {

bool VelocidadeSuportada(int ABaud);

} // namespace Balanca
