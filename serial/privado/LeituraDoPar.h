#pragma once
// Tells when the program at the other end of a pseudo-terminal has read
// what we wrote. A pty keeps no count of bytes on their way (TIOCOUTQ is
// always 0, tcdrain returns at once), but the kernel wakes the writers of
// one end whenever the other end reads: that wake-up, seen as an edge of
// "writable", is the news. Linux only, as the pty's own behaviour.

#include "Relogio.h"

namespace Balanca {

class TLeituraDoPar {
public:
  // Watches ADescritor, an open pseudo-terminal end, from now on.
  explicit TLeituraDoPar(int ADescritor);
  ~TLeituraDoPar();
  TLeituraDoPar(const TLeituraDoPar&) = delete;
  TLeituraDoPar& operator=(const TLeituraDoPar&) = delete;

  // To be called right after our write returns: the write's own wake-up is
  // no read by the peer.
  void EsquecerAEscrita();

  // True once the peer has read since EsquecerAEscrita; false when APrazo
  // came first or the watch could not be set up.
  bool Aguardar(TRelogio::time_point APrazo);

private:
  // Every wake-up waiting now, none left; true when there was any.
  bool Consumir(int AMilissegundos);

  int FEpoll = -1;
};

// True when ADescritor is the device end of a Unix 98 pseudo-terminal.
bool EhPseudoTerminal(int ADescritor);

} // namespace Balanca
