#pragma once
// How events reach the core: a face (the Qt window, the Win32 window, the
// scale with no window) implements this with its own event loop, and the
// core asks it for timers and for word when a descriptor can be read or
// written. Everything the core does then runs on that loop's one thread.

#include <functional>
#include <memory>
#include <string_view>

namespace Balanca {

// A timer made by TEventos::CriarTemporizador; it fires no more once gone.
class TTemporizador {
public:
  virtual ~TTemporizador() = default;
  // Starts it; a running timer goes on with its period untouched.
  virtual void Iniciar() = 0;
  virtual void Parar() = 0;
  virtual bool Ativo() const = 0;
};

// A watch on a descriptor made by TEventos::Vigiar; it calls no more once
// gone, even when destroyed from inside its own call.
class TVigia {
public:
  virtual ~TVigia() = default;
};

class TEventos {
public:
  virtual ~TEventos() = default;

  // ATratar runs every AIntervaloMs while started, or once per start when
  // AUmaVez. ANome names it for whoever looks at the face from inside (the
  // Qt window's tests find the monitor's timer by it). Created stopped.
  virtual std::unique_ptr<TTemporizador> CriarTemporizador(std::string_view ANome,
                                                           int AIntervaloMs, bool AUmaVez,
                                                           std::function<void()> ATratar) = 0;

  // ATratar runs whenever ADescritor can be read (AEscrita false) or
  // written (AEscrita true), until the watch is gone. A face whose system
  // has no such descriptors (Win32) throws std::logic_error.
  virtual std::unique_ptr<TVigia> Vigiar(int ADescritor, bool AEscrita,
                                         std::function<void()> ATratar) = 0;

  // ATratar runs whenever AEvento, a Windows event object (a HANDLE), is
  // signalled, until the watch is gone; a call that leaves it signalled is
  // followed by another. Windows' own counterpart of Vigiar, which the
  // serial port and the control channel's pipe need there; other faces
  // throw std::logic_error.
  virtual std::unique_ptr<TVigia> VigiarEvento(void* AEvento, std::function<void()> ATratar);

  // Lets the events waiting now run, from inside a tick.
  virtual void ProcessarPendentes() = 0;
};

} // namespace Balanca
