#pragma once
// The weight the "peso" command takes, as a user types it.

#include <string>

namespace Balanca::Controle {

// The most the protocol in use carries (five digits of grams in padrao,
// six in prix-a...), and its name for the refusal.
struct TLimiteDoPeso {
  unsigned long long Gramas = 99999;
  std::string Protocolo = "padrao";
};

// A weight in kg: digits, then "," or "." and at most three decimals, up
// to ALimite. Signs, exponents, grouping and spaces are refused with
// EFilerError and a message that quotes the text as typed.
unsigned long long LerGramas(const std::string& ATexto, const TLimiteDoPeso& ALimite);

} // namespace Balanca::Controle
