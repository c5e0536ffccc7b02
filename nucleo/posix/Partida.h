#pragma once
// What every face on Linux does before it starts its loop: the traffic log's
// outputs, the settings file chosen, and the control channel's lock that
// says a tool runs for that file. POSIX only.

#include "Cenario.h"
#include "Escuta.h"
#include "Opcoes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Balanca {

inline constexpr int SaidaNormal = 0;
inline constexpr int SaidaJaEmExecucao = 1;
inline constexpr int SaidaUso = 2;

struct TPartida {
  std::string ArquivoIni; // absolute
  // Empty when the channel could not be set up: the tool runs without it.
  std::unique_ptr<Controle::TEscutaDoControle> Escuta;
  // --cenario's file, absolute, and its steps, read and checked already.
  std::string ArquivoDoCenario;
  std::vector<TPassoDoCenario> Cenario;
};

// Prepares AOpcoes's start into APartida; the exit status when the program
// must end now (the log cannot be opened, another tool holds the file), or
// nothing to go on: first of all a --cenario file that is refused. Messages
// go to standard error.
std::optional<int> Preparar(const TOpcoes& AOpcoes, TPartida& APartida);

} // namespace Balanca
