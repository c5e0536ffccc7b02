#include "Alvo.h"

#include "Avisos.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// Linux 6.9 opens a pidfd on any thread with this flag; older headers lack
// its name (the value is the kernel's).
#ifndef PIDFD_THREAD
#define PIDFD_THREAD O_EXCL
#endif

// The process a thread belongs to, for kernels before 6.9, on which
// pidfd_open takes only a process.
pid_t ProcessoDaThread(pid_t ATid) {
  std::ifstream estado("/proc/" + std::to_string(ATid) + "/status");
  std::string linha;
  while (std::getline(estado, linha))
    if (linha.starts_with("Tgid:"))
      return static_cast<pid_t>(std::stol(linha.substr(5)));
  return -1;
}

int AbrirPidfd(pid_t ATid, unsigned AOpcoes) {
  return static_cast<int>(syscall(SYS_pidfd_open, ATid, AOpcoes));
}

// Without going through /proc where the kernel allows it.
int AbrirPidfd(pid_t ATid) {
  int pidfd = AbrirPidfd(ATid, PIDFD_THREAD);
  if (pidfd < 0 && errno == EINVAL)
    pidfd = AbrirPidfd(ATid, 0);
  // EINVAL still: a kernel before 6.9, and a thread other than the main one.
  if (pidfd < 0 && errno == EINVAL) {
    const pid_t processo = ProcessoDaThread(ATid);
    if (processo > 0)
      pidfd = AbrirPidfd(processo, 0);
    else
      AvisarUmaVez(EAviso::ThreadInacessivel,
                   "não foi possível alcançar uma thread do programa (o kernel, anterior ao "
                   "Linux 6.9, só a alcança pelo /proc, que não está montado): as chamadas das "
                   "linhas de modem dela vão ao kernel, que as recusa (ENOTTY)");
  }
  return pidfd;
}

// -1, with errno kept as AErro. The failures a user can do something
// about are said once; the caller's end (ESRCH) or a descriptor it does not
// have (EBADF) is the kernel's to answer, in silence.
int DizerPorQueFalhou(int AErro) {
  if (AErro == EPERM)
    AvisarUmaVez(EAviso::ProcessoNaoCopiavel,
                 std::string("sem acesso aos descritores do programa (") + std::strerror(AErro) +
                     ": ele se protegeu com PR_SET_DUMPABLE, ou é setuid, e só root o "
                     "alcança): as chamadas das linhas de modem dele vão ao kernel, que as "
                     "recusa (ENOTTY)");
  else if (AErro == EMFILE || AErro == ENFILE)
    AvisarUmaVez(EAviso::SemDescritores,
                 std::string("sem descritores livres para alcançar a porta (") +
                     std::strerror(AErro) +
                     "): as chamadas das linhas de modem vão ao kernel, que as recusa (ENOTTY), "
                     "até que haja descritores livres");
  errno = AErro;
  return -1;
}

bool CopiarMemoria(pid_t ATid, std::uint64_t AEndereco, void* ALocal, std::size_t ATamanho,
                   bool AEscrever) {
  iovec local{ALocal, ATamanho};
  iovec remoto{reinterpret_cast<void*>(AEndereco), ATamanho};
  const ssize_t copiados = AEscrever ? process_vm_writev(ATid, &local, 1, &remoto, 1, 0)
                                     : process_vm_readv(ATid, &local, 1, &remoto, 1, 0);
  return copiados == static_cast<ssize_t>(ATamanho);
}

// Where a value of ATamanho bytes at AEndereco crosses into another page,
// or 0 when it lies within one page.
std::uint64_t SegundaPagina(std::uint64_t AEndereco, std::size_t ATamanho) {
  const auto pagina = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t seguinte = (AEndereco / pagina + 1) * pagina;
  return seguinte < AEndereco + ATamanho ? seguinte : 0;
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
    if (FPidfd < 0)
      return DizerPorQueFalhou(errno);
    // The thread id may belong to another process by now; a live
    // notification proves the pidfd names the caller.
    if (!Valido())
      return -1;
  }
  const int copia = static_cast<int>(syscall(SYS_pidfd_getfd, FPidfd, ADescritor, 0));
  return copia >= 0 ? copia : DizerPorQueFalhou(errno);
}

bool TAlvo::Ler(std::uint64_t AEndereco, void* ADestino, std::size_t ATamanho) const {
  return CopiarMemoria(FTid, AEndereco, ADestino, ATamanho, false) && Valido();
}

// The kernel stores a value all or nothing; process_vm_writev goes page by
// page and stops at the first it cannot write, the pages before it written.
// So when the value crosses into a second page (it is at most a few dozen
// bytes: never a third), that page is first given back what it holds, which
// proves it writable and changes nothing.
bool TAlvo::Escrever(std::uint64_t AEndereco, const void* AOrigem, std::size_t ATamanho) const {
  if (!Valido() || AEndereco > UINT64_MAX - ATamanho)
    return false;
  if (const std::uint64_t segunda = SegundaPagina(AEndereco, ATamanho)) {
    std::vector<unsigned char> atual(AEndereco + ATamanho - segunda);
    if (!CopiarMemoria(FTid, segunda, atual.data(), atual.size(), false) ||
        !CopiarMemoria(FTid, segunda, atual.data(), atual.size(), true))
      return false;
  }
  return CopiarMemoria(FTid, AEndereco, const_cast<void*>(AOrigem), ATamanho, true);
}

} // namespace Balanca::Host
