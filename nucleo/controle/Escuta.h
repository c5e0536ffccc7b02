#pragma once
// The tool's end of the control channel: the lock that tells whether a tool
// runs for a settings file, and the socket it listens on.

#include "LocalDoControle.h"

namespace Balanca::Controle {

// Another live tool already holds the settings file.
class EBalancaEmExecucao : public ELocalDoControle {
public:
  using ELocalDoControle::ELocalDoControle;
};

class TEscutaDoControle {
public:
  // Takes the lock, then listens. The lock is an flock, which the kernel
  // lets go when the process ends however it ends: a socket file left by a
  // killed tool is found unlocked and replaced. Throws EBalancaEmExecucao
  // when a live tool holds it, ELocalDoControle for any other failure.
  explicit TEscutaDoControle(const TLocalDoControle& ALocal);
  // Removes the socket and the lock file while the lock is still held, then
  // lets the lock go.
  ~TEscutaDoControle();
  TEscutaDoControle(const TEscutaDoControle&) = delete;
  TEscutaDoControle& operator=(const TEscutaDoControle&) = delete;

  // The listening socket; whoever takes it closes it.
  int TomarSoquete();

private:
  TLocalDoControle FLocal;
  int FTrava = -1;
  int FSoquete = -1;
};

// Whether the peer of a connected local socket runs as this process's user.
// The folder's mode already keeps others out; this holds even where it would
// not (a process with CAP_DAC_OVERRIDE).
bool PeerEhMesmoUsuario(int ADescritor);

} // namespace Balanca::Controle
