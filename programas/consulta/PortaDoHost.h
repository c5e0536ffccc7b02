#pragma once
// The serial device as the host sees it: opened raw at 9600 8N1, written and
// read with deadlines. One implementation per system, chosen by the build:
// termios (PortaDoHost.cpp), whose waiting is the scale's own (Espera.h), so
// that a deadline and a vanished peer mean the same on both sides of the
// wire; and Win32 (PortaDoHostWin.cpp), on the port's own time-outs. Both
// count time on the scale's one clock (Relogio.h). The line
// settings are the probe's own on purpose: the probe stands for an
// independent host, and one set-up shared with the scale would hide a wrong
// setting on the scale's side, both ends then agreeing on it.

#include "Relogio.h"

#ifndef _WIN32
#include "SessaoComPort.h"

#include <optional>
#endif
#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca::Consulta {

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
  // pseudo-terminals have none, and a scale does not need them. On Windows
  // "COM2" means the port COM2 (\\.\COM2); any other name is opened as given.
  // On POSIX, "tcp://ADDR:PORT" and "rfc2217://ADDR:PORT" connect to a
  // scale's network port as a host does (PortaDoHostRede.cpp), the second
  // asking for the same line through Telnet's COM-PORT-OPTION.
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
  // Throws "não foi possível <AAcao>: <the system's reason for AErro>".
  [[noreturn]] void LancarNaoFoiPossivel(const std::string& AAcao, int AErro) const;

  std::string FCaminho;
#ifdef _WIN32
  // Reads what the driver holds, up to AMaximo bytes, without waiting.
  std::string LerOQueHa(unsigned long AMaximo);
  // Sets the time-outs of the next ReadFile and WriteFile.
  void DefinirLimites(unsigned long ALeitura, unsigned long AEscrita, const std::string& AAcao);

  void* FHandle = nullptr; // the port's HANDLE
#else
  // Throws "a outra ponta de <device> fechou": the peer has gone. A port on
  // Windows has no such news: its wait ends at the deadline.
  [[noreturn]] void LancarOutraPontaFechou() const;
  // Waits for AEventos on the device until APrazo; false when time ran out.
  // Throws when the other end has gone or the wait itself failed.
  bool Aguardar(short AEventos, TRelogio::time_point APrazo);
  void ConectarNaRede();
  // What came from the connection with Telnet's commands answered and taken
  // out, when the scale speaks RFC 2217; as it came otherwise.
  std::string DadosDaRede(std::string_view AChegou);

  int FDescritor = -1;
  bool FRede = false;
  std::optional<TSessaoComPort> FTelnet;
#endif
};

} // namespace Balanca::Consulta
