#pragma once
// The weight the "peso" command takes, as a user types it.

#include <string>

namespace Balanca::Controle {

// The payload carries grams as five digits: 99,999 kg is the most a host
// reading it can see.
inline constexpr unsigned long long GramasMaximos = 99999;

// A weight in kg: digits, then "," or "." and at most three decimals.
// Signs, exponents, grouping and spaces are refused with EFilerError and a
// message that quotes the text as typed.
unsigned long long LerGramas(const std::string& ATexto);

} // namespace Balanca::Controle
