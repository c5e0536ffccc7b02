#pragma once
// Text of the serial layer's failures.

#include <string>

namespace Balanca {

// The system's words for ACodigo followed by the device in parentheses:
// "No such file or directory (/dev/ttyS4)". Without a device, the words alone.
std::string DescricaoDoErro(int ACodigo, const std::string& ADispositivo);

} // namespace Balanca
