#include "Alvo.h"

#include <fstream>
#include <string>

#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// The process a thread belongs to; pidfd_open takes only a process on
// kernels before 6.9.
pid_t ProcessoDaThread(pid_t ATid) {
  std::ifstream estado("/proc/" + std::to_string(ATid) + "/status");
  std::string linha;
  while (std::getline(estado, linha))
    if (linha.starts_with("Tgid:"))
      return static_cast<pid_t>(std::stol(linha.substr(5)));
  return -1;
}

int AbrirPidfd(pid_t ATid) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, ATid, 0));
  if (pidfd < 0) {
    const pid_t processo = ProcessoDaThread(ATid);
    if (processo > 0)
      pidfd = static_cast<int>(syscall(SYS_pidfd_open, processo, 0));
  }
  return pidfd;
}

} // namespace

TAlvo::TAlvo(int AOuvinte, const seccomp_notif& ANotificacao)
    : FOuvinte(AOuvinte), FId(ANotificacao.id), FTid(static_cast<pid_t>(ANotificacao.pid)) {}

TAlvo::~TAlvo() {
  if (FPidfd >= 0)
    close(FPidfd);
}

bool TAlvo::Valido() const {
  std::uint64_t id = FId;
  return ioctl(FOuvinte, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) == 0;
}

int TAlvo::CopiarDescritor(int ADescritor) {
  if (FPidfd < 0) {
    FPidfd = AbrirPidfd(FTid);
    // The thread id may belong to another process by now; a live
    // notification proves the pidfd names the caller.
    if (FPidfd < 0 || !Valido())
      return -1;
  }
  return static_cast<int>(syscall(SYS_pidfd_getfd, FPidfd, ADescritor, 0));
}

bool TAlvo::Ler(std::uint64_t AEndereco, void* ADestino, std::size_t ATamanho) const {
  iovec local{ADestino, ATamanho};
  iovec remoto{reinterpret_cast<void*>(AEndereco), ATamanho};
  return process_vm_readv(FTid, &local, 1, &remoto, 1, 0) == static_cast<ssize_t>(ATamanho) &&
         Valido();
}

bool TAlvo::Escrever(std::uint64_t AEndereco, const void* AOrigem, std::size_t ATamanho) const {
  if (!Valido())
    return false;
  iovec local{const_cast<void*>(AOrigem), ATamanho};
  iovec remoto{reinterpret_cast<void*>(AEndereco), ATamanho};
  return process_vm_writev(FTid, &local, 1, &remoto, 1, 0) == static_cast<ssize_t>(ATamanho);
}

} // namespace Balanca::Host
