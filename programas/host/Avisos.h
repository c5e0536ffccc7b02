#pragma once
// What the launcher tells the user on standard error: each kind of trouble
// once, the first time it happens, so that a host making thousands of calls
// does not bury its own output under ours.

#include <string>

namespace Balanca::Host {

enum class EAviso {
  PortaSemAcompanhamento, // the supervisor could not keep a port's state
  SemDescritores,         // none left even for a copy of the host's
  ThreadInacessivel,      // a thread we cannot name to the kernel
  ProcessoNaoCopiavel,    // a host whose descriptors the kernel keeps from us
  SemKcmp,                // the kernel cannot compare open files
};

// "balanca-host: " and AMensagem on standard error.
void Avisar(const std::string& AMensagem);
// The same, but only the first time for AAviso.
void AvisarUmaVez(EAviso AAviso, const std::string& AMensagem);

} // namespace Balanca::Host
