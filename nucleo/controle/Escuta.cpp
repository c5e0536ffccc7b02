#include "Escuta.h"

#include "RestosDoCanal.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Balanca::Controle {

namespace {

[[noreturn]] void Falhar(const std::string& AAcao, const std::string& ACaminho) {
  throw ELocalDoControle(AAcao + " " + ACaminho + ": " + std::strerror(errno));
}

int Escutar(const std::string& ACaminho) {
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (soquete < 0)
    Falhar("não foi possível criar o soquete", ACaminho);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::memcpy(endereco.sun_path, ACaminho.data(), ACaminho.size());
  // Only this user may connect, even before the peer check.
  if (::bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::chmod(ACaminho.c_str(), 0600) != 0 || ::listen(soquete, 8) != 0) {
    const int erro = errno;
    ::close(soquete);
    errno = erro;
    Falhar("não foi possível escutar em", ACaminho);
  }
  return soquete;
}

// Another start sweeping the folder holds a dead tool's lock for a moment
// (RestosDoCanal.h); a live tool holds it for good. So a lock found held is
// tried again for a little while before it counts as a tool that runs.
bool TravarEsperandoVarredura(int ATrava) {
  for (int tentativa = 0;; ++tentativa) {
    if (::flock(ATrava, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK || tentativa == 20)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace

TEscutaDoControle::TEscutaDoControle(const TLocalDoControle& ALocal) : FLocal(ALocal) {
  PrepararPastaPrivada(FLocal.Pasta);
  for (;;) {
    FTrava = ::open(FLocal.Trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FTrava < 0)
      Falhar("não foi possível abrir", FLocal.Trava);
    if (!TravarEsperandoVarredura(FTrava)) {
      const bool ocupada = errno == EWOULDBLOCK;
      ::close(FTrava);
      FTrava = -1;
      if (ocupada)
        throw EBalancaEmExecucao("já há uma balança em execução para " + FLocal.ArquivoIni);
      Falhar("não foi possível travar", FLocal.Trava);
    }
    if (AindaEstaLa(FTrava, FLocal.Trava))
      break;
    ::close(FTrava);
  }
  // Holding the lock, whatever is at the socket's name is a leftover.
  ::unlink(FLocal.Soquete.c_str());
  try {
    FSoquete = Escutar(FLocal.Soquete);
  } catch (...) {
    ::close(FTrava);
    throw;
  }
  VarrerRestosDoCanal(FLocal.Pasta, FLocal.Trava);
}

TEscutaDoControle::~TEscutaDoControle() {
  if (FSoquete >= 0)
    ::close(FSoquete);
  // Both names go while the lock is held, so that the user's folder keeps
  // nothing of a tool that ended; a tool that opened the lock file just
  // before sees it gone and takes a new one.
  ::unlink(FLocal.Soquete.c_str());
  ::unlink(FLocal.Trava.c_str());
  ::close(FTrava);
}

int TEscutaDoControle::TomarSoquete() {
  const int soquete = FSoquete;
  FSoquete = -1;
  return soquete;
}

bool PeerEhMesmoUsuario(int ADescritor) {
  ucred credenciais{};
  socklen_t tamanho = sizeof credenciais;
  if (::getsockopt(ADescritor, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) != 0)
    return false;
  return credenciais.uid == ::geteuid();
}

} // namespace Balanca::Controle
