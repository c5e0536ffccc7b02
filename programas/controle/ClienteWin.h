#pragma once
// balanca-controle's side of the channel on Windows: the named pipe of the
// settings file (NomeDoCanalWin.h), the same line out and the same answer
// in as on Linux (Cliente.h), and the same exit statuses and messages.

#include "Cliente.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

namespace Balanca::Controle {

// Sends ACOMANDO to the tool working on AArquivoIni and copies its answer to
// ASaida ("ok") or AErros (otherwise); the exit status for the client. The
// whole exchange (reaching the tool, sending, the whole answer) must end
// within ATempoLimite, zero for no limit; "trafego" is bounded only until
// its first line, and then follows the log for as long as the tool writes.
int EnviarComandoWin(const std::string& AArquivoIni, const std::string& AComando,
                     std::chrono::seconds ATempoLimite, std::ostream& ASaida,
                     std::ostream& AErros);

// The tool's answer to AComando, whole; nothing when no tool answers for
// AArquivoIni, or none within a couple of seconds (Perguntar in Cliente.h).
std::optional<TRespostaDaBalanca> PerguntarWin(const std::string& AArquivoIni,
                                               const std::string& AComando);

} // namespace Balanca::Controle
