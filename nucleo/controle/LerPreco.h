#pragma once
// The price per kg the "preco" command takes, as a user types it.

#include <string>

namespace Balanca::Controle {

// Six digits of centavos are all the priced frame carries.
inline constexpr long long CentavosMaximos = 999999;

// A price in R$ per kg: digits, then "," or "." and at most two decimals;
// its centavos. Anything else is refused with EFilerError quoting the text.
long long LerPreco(const std::string& ATexto);

} // namespace Balanca::Controle
