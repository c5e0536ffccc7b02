#include "FiltroDasLinhas.h"

#include <array>
#include <cstddef>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// The modem-line requests; pyserial, Mono and Synapse make the first four.
constexpr std::array<unsigned long, 6> Pedidos{TIOCMGET, TIOCMBIS,   TIOCMBIC,
                                               TIOCMSET, TIOCMIWAIT, TIOCGICOUNT};

struct TArquitetura {
  unsigned Auditoria;
  unsigned NumeroDoIoctl;
};

// A 32-bit program (an i386 Free Pascal build, say) calls ioctl by another
// number on the same kernel.
#if defined(__x86_64__)
constexpr std::array<TArquitetura, 2> Arquiteturas{
    {{AUDIT_ARCH_X86_64, 16}, {AUDIT_ARCH_I386, 54}}};
#elif defined(__aarch64__)
constexpr std::array<TArquitetura, 1> Arquiteturas{{{AUDIT_ARCH_AARCH64, __NR_ioctl}}};
#else
#error "balanca-host knows the system-call numbers of x86-64 and arm64 only"
#endif

sock_filter Carregar(std::size_t ADeslocamento) {
  return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(ADeslocamento));
}

sock_filter SeIgual(unsigned AValor, unsigned char ASeSim, unsigned char ASeNao) {
  return BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AValor, ASeSim, ASeNao);
}

sock_filter Retornar(unsigned AAcao) {
  return BPF_STMT(BPF_RET | BPF_K, AAcao);
}

// The low word of the request: the kernel takes it as an unsigned int, so
// whatever a caller leaves in the high word does not count there either.
constexpr std::size_t DeslocamentoDoPedido = offsetof(seccomp_data, args[1]);

// arch == A && nr == ioctl, for each architecture in turn; then the request
// against each number. Jumps are relative to the next instruction.
std::vector<sock_filter> Programa() {
  std::vector<sock_filter> programa;
  const auto pedidos = static_cast<unsigned char>(Pedidos.size());
  const std::size_t arquiteturas = Arquiteturas.size();
  programa.push_back(Carregar(offsetof(seccomp_data, arch)));
  for (std::size_t i = 0; i < arquiteturas; ++i) {
    // Each later architecture takes 3 instructions, and a reload of arch
    // comes before each; then "allow", then the request checks.
    const auto restantes = static_cast<unsigned char>(3 * (arquiteturas - i - 1));
    programa.push_back(SeIgual(Arquiteturas[i].Auditoria, 0, 2));
    programa.push_back(Carregar(offsetof(seccomp_data, nr)));
    const auto ultima = static_cast<unsigned char>(i + 1 == arquiteturas);
    const auto ateLiberar = static_cast<unsigned char>(restantes + 1 - ultima);
    programa.push_back(SeIgual(Arquiteturas[i].NumeroDoIoctl,
                               static_cast<unsigned char>(ateLiberar + 1), ateLiberar));
    if (i + 1 < arquiteturas)
      programa.push_back(Carregar(offsetof(seccomp_data, arch)));
  }
  // Without a matching architecture the flow reaches this "allow".
  programa.push_back(Retornar(SECCOMP_RET_ALLOW));
  programa.push_back(Carregar(DeslocamentoDoPedido));
  for (std::size_t i = 0; i < Pedidos.size(); ++i)
    programa.push_back(
        SeIgual(static_cast<unsigned>(Pedidos[i]), static_cast<unsigned char>(pedidos - i), 0));
  programa.push_back(Retornar(SECCOMP_RET_ALLOW));
  programa.push_back(Retornar(SECCOMP_RET_USER_NOTIF));
  return programa;
}

} // namespace

int InstalarFiltroDasLinhas() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return -1;
  std::vector<sock_filter> programa = Programa();
  sock_fprog descricao{static_cast<unsigned short>(programa.size()), programa.data()};
  return static_cast<int>(
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &descricao));
}

} // namespace Balanca::Host
