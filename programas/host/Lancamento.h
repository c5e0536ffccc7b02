#pragma once
// Starting the host program under the filter: a child that installs it,
// hands its listener to us and becomes the program.

#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace Balanca::Host {

// The program could not be started; Saida is the exit status to end with
// (127: not found; 126: found but not runnable, or the filter refused).
class ELancamento : public std::runtime_error {
public:
  ELancamento(int ASaida, const std::string& AMensagem)
      : std::runtime_error(AMensagem), Saida(ASaida) {}
  int Saida;
};

struct TFilho {
  pid_t Pid = -1;
  int Ouvinte = -1; // the filter's listener, ours to read
};

// Forks; the child restores AMascara, installs the filter and executes
// AArgv[0] (searched in PATH) with AArgv. Returns once the program runs.
TFilho Lancar(char* const AArgv[], const sigset_t& AMascara);

} // namespace Balanca::Host
