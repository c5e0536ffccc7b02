#pragma once
// balanca-controle's way to the tool of a settings file, whatever carries
// it: the user's socket on Linux (Cliente.h), the file's named pipe on
// Windows (ClienteWin.h). One implementation per system, chosen by the
// build. Each throws std::runtime_error, with the reason, when the place
// cannot even be worked out (ELocalDoControle, ECanalWin).

#include "Cliente.h"

#include <chrono>
#include <optional>
#include <string>

namespace Balanca::Controle {

// The channel's folder that --canal names (Linux; empty: the default). On
// Windows the channel is a named pipe, and a folder is refused.
void EscolherPastaDoCanal(const std::string& APasta);

// The settings file as the tool names it in its messages: canonical.
std::string ArquivoDaBalanca(const std::string& AArquivoIni);

// EnviarComando of Cliente.h, to the tool of AArquivoIni.
int EnviarAoArquivo(const std::string& AArquivoIni, const std::string& AComando,
                    std::chrono::seconds ATempoLimite);

// Perguntar of Cliente.h, to the tool of AArquivoIni.
std::optional<TRespostaDaBalanca> PerguntarAoArquivo(const std::string& AArquivoIni,
                                                     const std::string& AComando);

} // namespace Balanca::Controle
