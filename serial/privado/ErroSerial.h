#pragma once
// Text of the serial layer's failures, built without the C library's number
// formatting: the window switches the C locale, and an error code must read
// the same under any of them.

#include <string>

namespace Balanca {

// "123", "-5": the decimal digits of ANumero, whatever the locale.
std::string TextoDoNumero(int ANumero);

// The system's words for ACodigo followed by the device in parentheses:
// "No such file or directory (/dev/ttyS4)". Without a device, the words alone.
std::string DescricaoDoErro(int ACodigo, const std::string& ADispositivo);

} // namespace Balanca
