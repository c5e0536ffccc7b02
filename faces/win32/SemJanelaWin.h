#pragma once
// The scale with no window on Windows (balanca-virtual.exe --sem-janela):
// the core on the window's own events, carried by a message-only window
// that no one sees, driven by balanca-controle.exe through the pipe.
// Monitoring is on from the start; Ctrl+C, Ctrl+Break, the console's close,
// a logoff and a shutdown close it as the window's close does (the port
// saved and released, the log's last line, status 0).

#include "CanalWin.h"
#include "Cenario.h"
#include "Opcoes.h"

#include <memory>
#include <string>
#include <vector>

// Runs until one of those ends it; the program's exit status. ACanal: the
// control channel, null when it could not be set up.
int ExecutarSemJanelaWin(const Balanca::TOpcoes& AOpcoes, const std::string& AArquivoIni,
                         std::unique_ptr<Balanca::TCanalWin> ACanal,
                         const std::string& AArquivoDoCenario,
                         std::vector<Balanca::TPassoDoCenario> ACenario);
