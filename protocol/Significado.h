#pragma once
// What a reply's payload tells the host, in the words a user reads: the
// traffic log and the probe describe frames with it.

#include <string>
#include <string_view>

namespace Balanca {

// "peso 1,000 kg" for a weight, "peso instável", "peso negativo" or
// "sobrepeso" for a status code, and `carga desconhecida "..."` for anything
// else, with bytes that cannot be shown written as \xNN.
std::string SignificadoDaCarga(std::string_view ACarga);

// Gram digits as kilograms with three decimals and a decimal comma:
// "01000" gives "1,000", "123456" gives "123,456". Works on the digits
// themselves, so no count is too long and nothing is rounded.
std::string GramasEmQuilos(std::string_view ADigitos);

// The gram count a weight's payload carries, with no leading zeros
// ("07318" gives "7318", "00000" gives "0"); "" for a status code or
// anything else that is no weight.
std::string GramasDaCarga(std::string_view ACarga);

} // namespace Balanca
