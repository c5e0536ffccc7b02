#pragma once
// The traffic log: one line per event (what came from the port, what went
// out and why, the port opened and closed, every error, every control
// command), each with the time to the millisecond. Lines go to every output
// added (standard error, the file of --log) and to whoever follows the log
// through the control channel. Nothing here ever waits for a reader: an
// output that cannot take a line now drops it and counts it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

// Where the lines go. Escrever never blocks the caller.
class TSaidaDoRegistro {
public:
  virtual ~TSaidaDoRegistro() = default;
  // Takes a whole line, line break included, or drops and counts it.
  virtual void Escrever(const std::string& ALinha) = 0;
  virtual unsigned long long Descartadas() const = 0;
};

class TRegistroDeTrafego {
public:
  // The tool's one log; a face alone, as in the tests, writes nowhere
  // until an output is added.
  static TRegistroDeTrafego& Instancia();

  void AcrescentarSaida(std::unique_ptr<TSaidaDoRegistro> ASaida);

  // ASeguidor gets every whole line from now on, on the core's thread; it
  // must not block. The number is for DeixarDeSeguir.
  using TSeguidor = std::function<void(const std::string& ALinha)>;
  int Seguir(TSeguidor ASeguidor);
  void DeixarDeSeguir(int ANumero);

  void Registrar(std::string_view AEvento);

  // Lines some output could not take, for the state report.
  unsigned long long LinhasDescartadas() const;

private:
  TRegistroDeTrafego() = default;

  std::vector<std::unique_ptr<TSaidaDoRegistro>> FSaidas;
  std::map<int, TSeguidor> FSeguidores;
  int FProximoSeguidor = 1;
};

inline void RegistrarNoTrafego(std::string_view AEvento) {
  TRegistroDeTrafego::Instancia().Registrar(AEvento);
}

} // namespace Balanca
