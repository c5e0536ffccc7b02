// The pair every own port is made of, and the link "pty:PATH" puts at PATH.

#include "PortasProprias.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Balanca {

namespace {

constexpr std::string_view PastaDosPtys = "/dev/pts/";

// Raw from the start: before any host sets its line, a slave in the
// system's default mode would echo the scale's frames back to it as
// requests.
int LinhaCrua(int AEscravo) {
  termios linha{};
  if (tcgetattr(AEscravo, &linha) != 0)
    return errno;
  cfmakeraw(&linha);
  linha.c_cflag |= CLOCAL | CREAD;
  linha.c_cc[VMIN] = 0;
  linha.c_cc[VTIME] = 0;
  return tcsetattr(AEscravo, TCSANOW, &linha) == 0 ? 0 : errno;
}

std::optional<std::string> AlvoDoLink(const std::string& ACaminho) {
  char alvo[PATH_MAX];
  const ssize_t tamanho = readlink(ACaminho.c_str(), alvo, sizeof alvo - 1);
  if (tamanho < 0)
    return std::nullopt;
  return std::string(alvo, static_cast<std::size_t>(tamanho));
}

// Stale: a link into /dev/pts whose pseudo-terminal is gone. 0 when
// ACaminho is free or stale, EEXIST or EBUSY otherwise.
int LugarDoLink(const std::string& ACaminho, bool& AOcupado) {
  struct stat estado {};
  AOcupado = lstat(ACaminho.c_str(), &estado) == 0;
  if (!AOcupado)
    return errno == ENOENT ? 0 : errno;
  if (!S_ISLNK(estado.st_mode))
    return EEXIST;
  const std::optional<std::string> alvo = AlvoDoLink(ACaminho);
  if (!alvo || alvo->rfind(PastaDosPtys, 0) != 0)
    return EEXIST;
  struct stat doAlvo {};
  return stat(alvo->c_str(), &doAlvo) == 0 ? EBUSY : 0;
}

// A stale link is replaced in one step, so that a host looking at PATH
// never finds it missing.
int PorLink(const std::string& ACaminho, const std::string& AAlvo) {
  bool ocupado = false;
  if (const int erro = LugarDoLink(ACaminho, ocupado))
    return erro;
  if (!ocupado)
    return symlink(AAlvo.c_str(), ACaminho.c_str()) == 0 ? 0 : errno;
  const std::string novo = ACaminho + ".novo." + std::to_string(getpid());
  unlink(novo.c_str());
  if (symlink(AAlvo.c_str(), novo.c_str()) != 0)
    return errno;
  if (rename(novo.c_str(), ACaminho.c_str()) != 0) {
    const int erro = errno;
    unlink(novo.c_str());
    return erro;
  }
  return 0;
}

} // namespace

TParDePty::~TParDePty() {
  if (FEscravo >= 0)
    close(FEscravo);
  if (FMestre >= 0)
    close(FMestre);
}

int TParDePty::Criar() {
  FMestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMestre < 0)
    return errno;
  char nome[PATH_MAX];
  if (grantpt(FMestre) != 0 || unlockpt(FMestre) != 0 || ptsname_r(FMestre, nome, sizeof nome) != 0)
    return errno;
  FNome = nome;
  // The copies TBlockSerial opens share this flag: none of them may block.
  const int opcoes = fcntl(FMestre, F_GETFL);
  if (opcoes < 0 || fcntl(FMestre, F_SETFL, opcoes | O_NONBLOCK) != 0)
    return errno;
  FEscravo = open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (FEscravo < 0)
    return errno;
  return LinhaCrua(FEscravo);
}

int TPortaPty::Criar(const std::string& ACaminho, std::unique_ptr<TPortaPropriaFeita>& APorta) {
  auto porta = std::unique_ptr<TPortaPty>(new TPortaPty);
  if (const int erro = porta->FPar.Criar())
    return erro;
  if (const int erro = PorLink(ACaminho, porta->FPar.NomeDoEscravo()))
    return erro;
  porta->FCaminho = ACaminho;
  APorta = std::move(porta);
  return 0;
}

TPortaPty::~TPortaPty() {
  if (!FCaminho.empty() && AlvoDoLink(FCaminho) == FPar.NomeDoEscravo())
    unlink(FCaminho.c_str());
}

} // namespace Balanca
