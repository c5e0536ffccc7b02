#pragma once
// "aguardar": balanca-controle waits, for a bounded time, until the tool of
// a settings file runs with monitoring on and its port open, so that a
// pipeline never spins on a scale that will not come up.

#include <string>

namespace Balanca::Controle {

inline constexpr int SegundosPadraoDeAguardar = 10;
// An hour is already far beyond what a pipeline waits for a scale.
inline constexpr int SegundosMaximosDeAguardar = 3600;

// The seconds as typed ("" for the default); -1 when they are not a whole
// number from 0 to the maximum.
int LerSegundosDeAguardar(const std::string& ATexto);

// Why a tool is not ready yet, from its "estado" answer ("" when it is).
std::string PorQueNaoEstaPronta(const std::string& AEstado);

// 0 as soon as the tool of AArquivoIni is ready; 1, with the last reason on
// standard error, when ASegundos have passed.
int Aguardar(const std::string& AArquivoIni, int ASegundos);

} // namespace Balanca::Controle
