#pragma once
// A scenario: a plain-text file of state commands that a pipeline plays
// against its host, one step a line: "MS COMMAND", MS counted from the
// scenario's start, or "pN COMMAND", run as the Nth request since the start
// arrives, before it is answered. Lines starting with '#', and blank ones,
// are notes.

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
// The latest request a step may wait for: a host asking every 10 ms for a
// day asks fewer times.
inline constexpr unsigned long long PedidoMaximoDoPasso = 10000000;

struct TPassoDoCenario {
  unsigned long long Ms = 0;
  // The request that runs the step, from 1; 0 for a step by time (Ms).
  unsigned long long Pedido = 0;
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
// MsMaximoDoPasso, a request number that is 0, not a number or past
// PedidoMaximoDoPasso; a time before the timed step above it, a request
// before the request step above it (each kind keeps its own order). A file
// with no step is refused too. A refusal names the line and why, never what the line holds.
std::vector<TPassoDoCenario> LerCenario(std::string_view ATexto, const TValidarComando& AValidar);

// The steps of one scenario as they come due.
class TReproducaoDoCenario {
public:
  TReproducaoDoCenario(std::string ANome, std::vector<TPassoDoCenario> APassos);

  // The timed steps due by AMsDesdeOInicio that have not run yet, in
  // order, at most AMaximo of them; each is counted as run once returned.
  std::vector<TPassoDoCenario> Vencidos(unsigned long long AMsDesdeOInicio, std::size_t AMaximo);
  // The request steps due once APedido requests have arrived, all of them:
  // the request waits for them.
  std::vector<TPassoDoCenario> VencidosNoPedido(unsigned long long APedido);
  // When the next timed step is due, from the start; nothing once all the
  // timed steps have run.
  std::optional<unsigned long long> ProximoEm() const;
  bool Terminado() const {
    return FProximoPorTempo >= FPorTempo.size() && FProximoPorPedido >= FPorPedido.size();
  }
  // "NAME passo K de N" for the state report; K steps have run.
  std::string Descrever() const;

private:
  std::string FNome;
  // Each kind in its own order; a step keeps its line for the log.
  std::vector<TPassoDoCenario> FPorTempo;
  std::vector<TPassoDoCenario> FPorPedido;
  std::size_t FProximoPorTempo = 0;
  std::size_t FProximoPorPedido = 0;
};

} // namespace Balanca
