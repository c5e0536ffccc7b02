#pragma once
// balanca-controle's side of the channel: one command line out, the tool's
// answer copied to standard output or standard error.
//
// On the wire the client sends the command's words joined by spaces and a
// line break; the tool answers a first line "ok", "erro" or "negado", then
// the output or the message, and closes ("trafego" keeps it open).

#include "LocalDoControle.h"

#include <chrono>
#include <optional>
#include <string>

namespace Balanca::Controle {

inline constexpr int SaidaSucesso = 0;
inline constexpr int SaidaErroDaBalanca = 1;
inline constexpr int SaidaUsoOuSemBalanca = 2;
inline constexpr int SaidaSemResposta = 3;

// Whether AComando's answer has no end of its own: "trafego", in either form,
// follows the log for as long as the tool keeps the channel open.
inline bool AcompanhaORegistro(const std::string& AComando) {
  return AComando == "trafego" || AComando == "trafego --json";
}

// Sends ACOMANDO to the tool at ALocal and relays its answer; the exit
// status for the client. The whole exchange (reaching the tool, sending,
// the whole answer) must end within ATempoLimite, zero for no limit, or it
// ends with SaidaSemResposta: a frozen tool never keeps a script waiting.
// "trafego" is bounded only until its first line: after that it follows the
// log for as long as the tool keeps the channel open, quiet or not.
int EnviarComando(const TLocalDoControle& ALocal, const std::string& AComando,
                  std::chrono::seconds ATempoLimite);

// The tool's answer to AComando, whole: its first line and the rest.
struct TRespostaDaBalanca {
  std::string Status;
  std::string Texto;
};
// Nothing when no tool answers at ALocal, or none within a couple of
// seconds: a caller that waits for a tool asks again.
std::optional<TRespostaDaBalanca> Perguntar(const TLocalDoControle& ALocal,
                                            const std::string& AComando);

} // namespace Balanca::Controle
