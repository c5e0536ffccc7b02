#pragma once
// What both ends of the control channel (the socket on Linux, the named
// pipe on Windows) do with a command line once it has come whole: it goes
// to the traffic log, then to the core, and comes back as the answer's
// status and text, or as the wish to follow the log.

#include "Comandos.h"
#include "Comportamento.h"

#include <cstddef>
#include <string>

namespace Balanca::Controle {

struct TAtendimento {
  std::string Status; // "ok" or "erro"; empty when the client follows the log
  std::string Texto;
  bool Seguir = false; // "trafego": the connection stays, and the log's lines go to it
  bool Json = false;   // "trafego --json": the log as JSON lines, as --log-json writes it
};

TAtendimento Atender(TComportamento& AComportamento, TComandosDeControle& AComandos,
                     const std::string& ALinha);

// The answer's text to a client beyond AMaximas connections.
std::string TextoDeCanalOcupado(std::size_t AMaximas);

} // namespace Balanca::Controle
