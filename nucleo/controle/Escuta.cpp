#include "Escuta.h"

#include <cerrno>
#include <cstring>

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

} // namespace

TEscutaDoControle::TEscutaDoControle(const TLocalDoControle& ALocal) : FLocal(ALocal) {
  PrepararPastaPrivada(FLocal.Pasta);
  FTrava = ::open(FLocal.Trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (FTrava < 0)
    Falhar("não foi possível abrir", FLocal.Trava);
  if (::flock(FTrava, LOCK_EX | LOCK_NB) != 0) {
    const bool ocupada = errno == EWOULDBLOCK;
    ::close(FTrava);
    FTrava = -1;
    if (ocupada)
      throw EBalancaEmExecucao("já há uma balança em execução para " + FLocal.ArquivoIni);
    Falhar("não foi possível travar", FLocal.Trava);
  }
  // Holding the lock, whatever is at the socket's name is a leftover.
  ::unlink(FLocal.Soquete.c_str());
  try {
    FSoquete = Escutar(FLocal.Soquete);
  } catch (...) {
    ::close(FTrava);
    throw;
  }
}

TEscutaDoControle::~TEscutaDoControle() {
  if (FSoquete >= 0)
    ::close(FSoquete);
  ::unlink(FLocal.Soquete.c_str());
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
