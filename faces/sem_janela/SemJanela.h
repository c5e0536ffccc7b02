#pragma once
// The scale with no window: no display, no toolkit's application, the core
// run by a poll() loop and driven by balanca-controle. Monitoring is on
// from the start; SIGTERM, SIGINT and SIGHUP close it as the window's close
// does (port saved and released, status 0).

#include "Opcoes.h"
#include "Partida.h"

namespace Balanca {

// Runs until a signal closes it; the program's exit status.
int ExecutarSemJanela(const TOpcoes& AOpcoes, TPartida& APartida);

} // namespace Balanca
