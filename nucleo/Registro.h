#pragma once
// The traffic log: one line per event (what came from the port, what went
// out and why, the port opened and closed, every error, every control
// command), each with the time to the millisecond. Lines go to every output
// added (standard error, the file of --log) and to whoever follows the log
// through the control channel; the same events go as JSON objects, one a
// line, to the outputs added for JSON (--log-json) and to followers that
// asked for them. Nothing here ever waits for a reader: an output that
// cannot take a line now drops it and counts it.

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

// One event, as both forms of the log tell it.
struct TEventoDoRegistro {
  std::string Tipo;        // "recebido", "enviado", "erro", "comando", ...
  std::string Bytes;       // the bytes in hex, "" when none crossed the port
  std::string Significado; // what they mean, or what happened
  std::string Causa;       // why it went, "" when nothing made it go
  std::string Texto;       // the text log's line, without its time
  std::string Gramas = {}; // the weight it carries in grams, "" when none
};

// Who made what happens now happen, for the JSON log: the tool itself
// ("balanca", on every face) unless one of these is in force: "janela" (a
// window's controls), "controle", "cenario", "monitor".
inline constexpr std::string_view OrigemDaBalanca = "balanca";
inline constexpr std::string_view OrigemDaJanela = "janela";
class TOrigemNoRegistro {
public:
  explicit TOrigemNoRegistro(std::string_view AOrigem);
  ~TOrigemNoRegistro();
  TOrigemNoRegistro(const TOrigemNoRegistro&) = delete;
  TOrigemNoRegistro& operator=(const TOrigemNoRegistro&) = delete;

private:
  std::string FAnterior;
};

class TRegistroDeTrafego {
public:
  // The tool's one log; a face alone, as in the tests, writes nowhere
  // until an output is added.
  static TRegistroDeTrafego& Instancia();

  void AcrescentarSaida(std::unique_ptr<TSaidaDoRegistro> ASaida);
  void AcrescentarSaidaJson(std::unique_ptr<TSaidaDoRegistro> ASaida);

  // ASeguidor gets every whole line from now on (JSON lines when AJson),
  // on the core's thread; it must not block. The number is for
  // DeixarDeSeguir.
  using TSeguidor = std::function<void(const std::string& ALinha)>;
  int Seguir(TSeguidor ASeguidor, bool AJson = false);
  void DeixarDeSeguir(int ANumero);

  void Registrar(const TEventoDoRegistro& AEvento);
  // A plain message: an event of kind "mensagem".
  void Registrar(std::string_view AEvento);

  // Lines some output could not take, for the state report.
  unsigned long long LinhasDescartadas() const;

  // What an event's text may hold, in bytes, before it is cut: a line of
  // the text log, and a JSON line with each of its fields escaped, then
  // fit in an empty writer's queue (256 KiB) with room to spare.
  static constexpr std::size_t LimiteDoCampo = 32 * 1024;

  const std::string& Origem() const { return FOrigem; }

private:
  friend class TOrigemNoRegistro;
  TRegistroDeTrafego() = default;

  struct TSeguidorRegistrado {
    TSeguidor Seguidor;
    bool Json = false;
  };

  std::vector<std::unique_ptr<TSaidaDoRegistro>> FSaidas;
  std::vector<std::unique_ptr<TSaidaDoRegistro>> FSaidasJson;
  std::map<int, TSeguidorRegistrado> FSeguidores;
  int FProximoSeguidor = 1;
  std::string FOrigem{OrigemDaBalanca};
};

// The event as one JSON object and a line break; "gramas" is a number, or
// null when the event carries no weight.
std::string LinhaJson(const TEventoDoRegistro& AEvento, std::string_view AMomento,
                      std::string_view AOrigem);

inline void RegistrarNoTrafego(std::string_view AEvento) {
  TRegistroDeTrafego::Instancia().Registrar(AEvento);
}
inline void RegistrarNoTrafego(const TEventoDoRegistro& AEvento) {
  TRegistroDeTrafego::Instancia().Registrar(AEvento);
}

} // namespace Balanca
