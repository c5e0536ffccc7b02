#pragma once
// The command line of balanca-consulta.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Balanca::Consulta {

struct TArgumentos {
  std::string Dispositivo;
  int Quantidade = 1;     // requests to send
  int IntervaloMs = 1000; // pause between two requests
  int PrazoMs = 2000;     // how long each reply may take
  bool Ajuda = false;     // --help: show the usage and do nothing else
  // --espera: the payload every reply must carry; another one fails the run.
  std::optional<std::string> Esperado;
  bool Versao = false; // --version: show the version and do nothing else
  bool Json = false;   // --json: one JSON object a request instead of the lines
};

// A command line that cannot be run; the message says what is wrong with it.
class EArgumentoInvalido : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Reads the arguments that follow the program's name. Options may come before
// or after the device, as "--vezes 3" or "--vezes=3"; the numeric ones also
// keep their first, English names (--count, --interval, --timeout), which
// scripts already use. Throws EArgumentoInvalido for anything else.
TArgumentos LerArgumentos(const std::vector<std::string>& AArgumentos);

// The usage text, ending in a line break.
std::string TextoDeUso();

} // namespace Balanca::Consulta
