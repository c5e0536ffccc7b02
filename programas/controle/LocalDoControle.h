#pragma once
// Where a running tool is reached: one private folder per user, and in it a
// socket and a lock named after the settings file the tool works on. Paths
// are bytes end to end, as the file system keeps them. Pure POSIX, no Qt, so
// that the command-line client needs nothing else.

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

// The folder is $XDG_RUNTIME_DIR/balanca-virtual, or, when that is unset, a
// hidden folder beside the settings file with the user's id in its name.
// The names inside come from a hash of the canonical settings path, so two
// tools on different files never meet.
TLocalDoControle LocalDoControle(const std::string& AArquivoIni);

// Creates APasta with mode 0700 when missing. Throws ELocalDoControle when it
// is not a folder of this user closed to everyone else.
void PrepararPastaPrivada(const std::string& APasta);

} // namespace Balanca::Controle
