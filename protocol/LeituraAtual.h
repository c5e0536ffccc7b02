#pragma once
// The current reading: the whole state of the emulated scale, one text that
// holds either a weight in kilograms with three decimals or a status code.

#include "Protocolo.h"

#include <string>

namespace Balanca {

inline constexpr std::string_view LeituraInicial = "1,000";

// A weight in kilograms as the pattern ",#0.000" writes it: rounded to three
// decimals, at least one integer digit, the integer digits grouped by three.
std::string PesoParaExibicao(double AQuilos, const TFormatoNumero& AFormato);

// Draws a weight in (0, 10) kg from a generator seeded from the clock at
// every call, and writes it with PesoParaExibicao.
std::string GerarPeso(const TFormatoNumero& AFormato);

} // namespace Balanca
