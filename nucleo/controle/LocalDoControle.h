#pragma once
// Where a running tool is reached: one private folder per user, and in it a
// socket and a lock named after the settings file the tool works on. Paths
// are bytes end to end, as the file system keeps them. Pure POSIX, shared by
// the tool and the command-line client.

#include <stdexcept>
#include <string>

namespace Balanca::Controle {

// The place could not be prepared or reached; the message says why.
class ELocalDoControle : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TLocalDoControle {
  std::string ArquivoIni; // the settings file, canonical
  std::string Pasta;      // mode 0700, owned by the user
  std::string Soquete;    // where the tool listens
  std::string Trava;      // held (flock) for as long as the tool runs
};

// The settings file's path with links and dots resolved; a file that does
// not exist yet is resolved through its folder.
std::string CaminhoCanonico(const std::string& AArquivo);

// The folder is the one given to UsarPastaDoCanal (--canal), else the one
// BALANCA_CANAL names, for a user with no home folder or a container's; it
// is checked as the default ones are (PrepararPastaPrivada). Otherwise the
// folder is /run/user/<uid>/balanca-virtual when /run/user/<uid> is a
// folder of this user that nobody else may write in, else .balanca-virtual
// in the user's home folder as the system's user database gives it (not
// $HOME). Nothing else in the environment changes it: the tool and its client
// meet there from any shell of the user. The names inside come from a hash
// of the canonical settings path, so two tools on different files never
// meet.
TLocalDoControle LocalDoControle(const std::string& AArquivoIni);
// The folder that --canal names, for every LocalDoControle after it.
void UsarPastaDoCanal(const std::string& APasta);

// Creates APasta with mode 0700 when missing. Throws ELocalDoControle when it
// is not a folder of this user closed to everyone else.
void PrepararPastaPrivada(const std::string& APasta);

} // namespace Balanca::Controle
