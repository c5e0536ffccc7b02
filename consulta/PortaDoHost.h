#pragma once
// The serial device as the host sees it: opened raw at 9600 8N1, written and
// read with deadlines. The only file that speaks termios.

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca::Consulta {

using TRelogio = std::chrono::steady_clock;

// A failure of the device; the message names the device, what was being done
// and the system's reason.
class EPortaDoHost : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TPortaDoHost {
public:
  // Opens ACaminho and sets the line to raw 9600 baud, 8 data bits, no
  // parity, 1 stop bit, no flow control. Modem lines stay as they are:
  // pseudo-terminals have none, and a scale does not need them.
  explicit TPortaDoHost(const std::string& ACaminho);
  ~TPortaDoHost();
  TPortaDoHost(const TPortaDoHost&) = delete;
  TPortaDoHost& operator=(const TPortaDoHost&) = delete;

  // Drops whatever is waiting in the input queue: a late reply to an earlier
  // request must not pass for the answer to the next one.
  void DescartarEntrada();

  // Writes all of ADados, waiting for room in the output queue up to APrazo.
  void Enviar(std::string_view ADados, TRelogio::time_point APrazo);

  // Waits up to APrazo for bytes and returns those that are waiting; empty
  // only when the deadline passed with nothing received.
  std::string Receber(TRelogio::time_point APrazo);

private:
  // "não foi possível <AAcao>: <the system's reason for AErro>"
  [[noreturn]] void Falhar(const std::string& AAcao, int AErro) const;
  // Waits for AEventos on the device until APrazo; false when time ran out.
  bool Aguardar(short AEventos, TRelogio::time_point APrazo);

  std::string FCaminho;
  int FDescritor = -1;
};

} // namespace Balanca::Consulta
