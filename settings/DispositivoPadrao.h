#pragma once
// The device that the port name "COMn" leads to when the settings file says
// nothing about it; one implementation per system, chosen by the build.

#include <string>

namespace Balanca {

// The n-th serial port of the system (ANumero from 1): /dev/ttyS<n-1> on
// POSIX, \\.\COMn on Windows.
std::string DispositivoPadraoDaPorta(unsigned ANumero);

} // namespace Balanca
