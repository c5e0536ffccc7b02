#pragma once
// The virtual pair for a window that runs on the test's own thread: while
// the host waits, the window's events and timers run, or the tool would
// never get to read or answer.

#include "ParVirtual.h"

namespace Balanca::Testes {

class TParComEventos final : public TParVirtual {
public:
  // The device end is kept by default: the tool closes and reopens its end
  // before every reply, and the line must stay up meanwhile.
  explicit TParComEventos(TLadoDoDispositivo ALado = TLadoDoDispositivo::Mantido)
      : TParVirtual(ALado) {}

protected:
  void Aguardar(short AEventos, std::chrono::steady_clock::time_point APrazo) override;
};

} // namespace Balanca::Testes
