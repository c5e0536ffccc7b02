/*
 * Plays a serial device over a pseudo-terminal: the test reads and writes the master while the
 * code under test opens the other end by its path. The object keeps that end open too, so the line
 * stays up and its settings last between openings.
 */
#include "TerminalFalso.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void Falhar(const std::string& AOQue) {
  throw std::runtime_error(AOQue + ": " + std::strerror(errno));
}

} // namespace

TTerminalFalso::TTerminalFalso() {
  FMestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMestre < 0)
    Falhar("posix_openpt");
  if (::grantpt(FMestre) != 0 || ::unlockpt(FMestre) != 0)
    Falhar("grantpt/unlockpt");
  const char* nome = ::ptsname(FMestre);
  if (!nome)
    Falhar("ptsname");
  // ptsname returns a static buffer that a later call may overwrite, so the name is kept at once.
  FCaminhoEscravo = nome;
  FEscravo = ::open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FEscravo < 0)
    Falhar("open " + FCaminhoEscravo);
  termios linha{};
  if (::tcgetattr(FEscravo, &linha) != 0)
    Falhar("tcgetattr");
  // Raw mode stops the line from echoing, translating or holding back bytes until a newline.
  cfmakeraw(&linha);
  if (::tcsetattr(FEscravo, TCSANOW, &linha) != 0)
    Falhar("tcsetattr");
}

TTerminalFalso::~TTerminalFalso() {
  ::close(FEscravo);
  ::close(FMestre);
}

std::optional<char> TTerminalFalso::LerByte(std::chrono::milliseconds ALimite) {
  pollfd espera{FMestre, POLLIN, 0};
  const int prontos = ::poll(&espera, 1, static_cast<int>(ALimite.count()));
  // A timeout and a failed poll both give an empty result; only a failed read throws.
  if (prontos <= 0)
    return std::nullopt;
  char byte = 0;
  if (::read(FMestre, &byte, 1) != 1)
    Falhar("read master");
  return byte;
}

void TTerminalFalso::Escrever(std::string_view ABytes) {
  // One write, as a scale sends a frame.
  if (::write(FMestre, ABytes.data(), ABytes.size()) != static_cast<ssize_t>(ABytes.size()))
    Falhar("write master");
}
