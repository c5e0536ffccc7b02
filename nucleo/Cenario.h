#pragma once
// A scenario: a plain-text file of timed state commands that a pipeline
// plays against its host, one step a line, "MS COMMAND", MS counted from the
// scenario's start. Lines starting with '#', and blank ones, are notes.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

// The latest a step may come, from the scenario's start: a day. Far past
// any test of a host, and well inside what the clock and a timer hold.
inline constexpr unsigned long long MsMaximoDoPasso = 24ULL * 3600 * 1000;

struct TPassoDoCenario {
  unsigned long long Ms = 0;
  std::string Comando;
  int Linha = 0; // in the file, from 1
};

// The file is refused whole; the message names the line and why.
class ECenarioInvalido : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Why ACommand cannot be a step ("" when it can): the caller knows which
// state commands exist and how each checks its arguments.
using TValidarComando = std::function<std::string(std::string_view AComando)>;

// Reads every step before any plays, so a bad line refuses the whole file:
// a command AValidar refuses, a time that is not a number or is past
// MsMaximoDoPasso, a time before the step above it. A file with no step is
// refused too. A refusal names the line and why, never what the line holds.
std::vector<TPassoDoCenario> LerCenario(std::string_view ATexto, const TValidarComando& AValidar);

// The steps of one scenario as they come due.
class TReproducaoDoCenario {
public:
  TReproducaoDoCenario(std::string ANome, std::vector<TPassoDoCenario> APassos);

  // The steps due by AMsDesdeOInicio that have not run yet, in order, at
  // most AMaximo of them; each is counted as run once returned.
  std::vector<TPassoDoCenario> Vencidos(unsigned long long AMsDesdeOInicio, std::size_t AMaximo);
  // When the next step is due, from the start; nothing once all have run.
  std::optional<unsigned long long> ProximoEm() const;
  bool Terminado() const { return FProximo >= FPassos.size(); }
  // "NAME passo K de N" for the state report; K is the last step run.
  std::string Descrever() const;

private:
  std::string FNome;
  std::vector<TPassoDoCenario> FPassos;
  std::size_t FProximo = 0;
};

} // namespace Balanca
