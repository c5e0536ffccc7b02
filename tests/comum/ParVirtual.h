#pragma once
// A virtual serial pair for tests: the test holds the host's end (the pty
// master) and hands out the path of the device end to the code under test.
// The pair itself does not know how to wait; each kind below says how:
// TParBloqueante blocks the calling thread, for code that runs on threads
// or in processes of its own; TParComEventos (ParComEventos.h) lets Qt's
// events run meanwhile, for a window on the test's own thread.

#include "Prazos.h"

#include <chrono>
#include <functional>
#include <string>

#include <termios.h>

namespace Balanca::Testes {

// What the test keeps of the device end, besides the path it hands out.
enum class TLadoDoDispositivo {
  // Nothing: when the code under test closes it, the host sees a hang-up.
  Livre,
  // A descriptor of our own keeps the line up while the code under test
  // closes and reopens its end; the line stays as the system made it.
  Mantido,
  // The same, with the line raw at once: nothing the host writes is echoed
  // back before the code under test sets the line.
  MantidoCru,
};

class TParVirtual {
public:
  // Throws std::runtime_error when the system gives no pseudo-terminal.
  explicit TParVirtual(TLadoDoDispositivo ALado = TLadoDoDispositivo::Livre);
  virtual ~TParVirtual();
  TParVirtual(const TParVirtual&) = delete;
  TParVirtual& operator=(const TParVirtual&) = delete;

  // The device end, "/dev/pts/N", for the code under test to open.
  const std::string& CaminhoDoDispositivo() const { return FCaminho; }
  int Mestre() const { return FMestre; }
  bool HostAberto() const { return FMestre >= 0; }

  // What the host writes; false when not all of it went within the limit.
  bool Escrever(const std::string& ADados, std::chrono::milliseconds APrazo = PrazoGeneroso);

  // Everything the host reads until AParar holds for what it has read so
  // far, or until APrazo passes; what it read either way.
  std::string LerAte(const std::function<bool(const std::string&)>& AParar,
                     std::chrono::milliseconds APrazo = PrazoGeneroso);
  // Reads until ABytes came or APrazo passed, never more than ABytes.
  std::string LerAte(std::size_t ABytes, std::chrono::milliseconds APrazo = PrazoGeneroso);
  // What the host reads without waiting: all that is there now.
  std::string LerOQueHa();
  // Reads and drops what comes within a short while.
  void Descartar();

  // The line settings as the host sees them.
  termios LinhaVistaPeloHost() const;
  // Whether the code under test has set its line up: a fresh pty is cooked.
  bool LinhaConfigurada() const;
  // Bytes the host wrote that the device end has not read yet (a kept
  // device end only: both device descriptors share one input queue).
  int BytesNaoLidosPeloDispositivo() const;
  // Holds or releases the device end's output, as a flow-control stop does
  // (a kept device end only): writes there can then not complete.
  void SegurarSaida(bool ASegurar);

  // The host goes away, and our own device descriptor with it: the device
  // end sees a hang-up.
  void FecharHost();

protected:
  // Lets a short while pass, at most until APrazo, in which AEventos may
  // become ready on the host's end.
  virtual void Aguardar(short AEventos, std::chrono::steady_clock::time_point APrazo) = 0;

private:
  std::string LerOQueHa(std::size_t AMaximo);

  int FMestre = -1;
  int FEscravo = -1;
  std::string FCaminho;
};

// Waits by blocking the calling thread in poll.
class TParBloqueante final : public TParVirtual {
public:
  using TParVirtual::TParVirtual;

protected:
  void Aguardar(short AEventos, std::chrono::steady_clock::time_point APrazo) override;
};

} // namespace Balanca::Testes
