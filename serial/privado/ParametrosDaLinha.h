#pragma once
// What both systems' devices accept for a line, in one place: the speeds,
// each with the code its system's driver takes, and the parity letters.

#include <optional>

#ifndef _WIN32
#include <termios.h>
#endif

namespace Balanca {

#ifdef _WIN32
using TCodigoDaVelocidade = unsigned long; // a DCB's BaudRate: the rate itself
#else
using TCodigoDaVelocidade = speed_t; // termios: one of its B constants
#endif

// The driver's code for ABaud; nullopt for a speed the port cannot take.
std::optional<TCodigoDaVelocidade> CodigoDaVelocidade(int ABaud);

enum class TParidade { Nenhuma, Par, Impar };

// 'N', 'E' or 'O', in either case; nullopt for anything else.
std::optional<TParidade> LerParidade(char AParidade);

} // namespace Balanca
