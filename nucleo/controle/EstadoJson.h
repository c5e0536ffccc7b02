#pragma once
// "estado --json": the same fields as "estado", as one JSON object a
// program reads without knowing the user's number format: counts as
// numbers, yes/no as true/false, the weight in grams and the price and the
// total in centavos as integers, null where a field has nothing to say.

#include <string>

namespace Balanca::Controle {

// AEstado: the "name=value" lines of "estado". Fields it does not know are
// carried as text, so a new field never breaks the object.
std::string EstadoEmJson(const std::string& AEstado);

} // namespace Balanca::Controle
