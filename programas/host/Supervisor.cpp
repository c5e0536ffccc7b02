#include "Supervisor.h"

#include "Alvo.h"
#include "LinhasDoModem.h"
#include "PortasAbertas.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// How often a TIOCMIWAIT in progress is looked at: the caller may have been
// interrupted by a signal or have closed the port meanwhile.
constexpr int IntervaloDasEsperasMs = 50;

// Unix98 slaves (/dev/pts/N), the multiplexer behind every master
// (/dev/ptmx, /dev/pts/ptmx) and the legacy BSD pairs.
bool EPseudoTerminal(int ADescritor) {
  struct stat estado {};
  if (fstat(ADescritor, &estado) != 0 || !S_ISCHR(estado.st_mode))
    return false;
  const unsigned maior = major(estado.st_rdev);
  return (maior >= 136 && maior <= 143) || maior == 2 || maior == 3 ||
         estado.st_rdev == makedev(5, 2);
}

struct TEspera {
  std::uint64_t Notificacao;
  std::uint64_t Porta;
};

class TSupervisor {
public:
  TSupervisor(const TFilho& AFilho, int ASinais) : FFilho(AFilho), FSinais(ASinais) {
    seccomp_notif_sizes tamanhos{};
    syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &tamanhos);
    FTamanhoNotificacao = std::max<std::size_t>(tamanhos.seccomp_notif, sizeof(seccomp_notif));
    FTamanhoResposta =
        std::max<std::size_t>(tamanhos.seccomp_notif_resp, sizeof(seccomp_notif_resp));
  }

  int Executar() {
    while (!FTodosTerminaram) {
      // Once no process is left under the filter the listener reports a
      // hang-up for good; only the signals matter then.
      pollfd aguardados[2] = {{FOuvinteVivo ? FFilho.Ouvinte : -1, POLLIN, 0},
                              {FSinais, POLLIN, 0}};
      const int prazo = FEsperas.empty() ? -1 : IntervaloDasEsperasMs;
      if (poll(aguardados, 2, prazo) < 0 && errno != EINTR)
        break;
      if (aguardados[0].revents & POLLIN)
        AtenderNotificacao();
      else if (aguardados[0].revents & (POLLHUP | POLLERR))
        FOuvinteVivo = false;
      if (aguardados[1].revents & POLLIN)
        AtenderSinal();
      RevisarEsperas();
    }
    return FSaida;
  }

private:
  void Responder(std::uint64_t AId, int AErro, std::uint32_t AFlags = 0) {
    std::vector<unsigned char> memoria(FTamanhoResposta);
    auto* resposta = reinterpret_cast<seccomp_notif_resp*>(memoria.data());
    resposta->id = AId;
    resposta->error = -AErro;
    resposta->flags = AFlags;
    // ENOENT: the caller was interrupted or has died meanwhile; nobody waits.
    ioctl(FFilho.Ouvinte, SECCOMP_IOCTL_NOTIF_SEND, resposta);
  }

  void DeixarParaOKernel(std::uint64_t AId) { Responder(AId, 0, SECCOMP_USER_NOTIF_FLAG_CONTINUE); }

  void AtenderNotificacao() {
    std::vector<unsigned char> memoria(FTamanhoNotificacao);
    auto* notificacao = reinterpret_cast<seccomp_notif*>(memoria.data());
    if (ioctl(FFilho.Ouvinte, SECCOMP_IOCTL_NOTIF_RECV, notificacao) != 0)
      return; // the caller went away between the poll and now
    const seccomp_data& chamada = notificacao->data;
    TAlvo alvo(FFilho.Ouvinte, *notificacao);
    const int copia = alvo.CopiarDescritor(static_cast<int>(chamada.args[0]));
    if (copia < 0 || !EPseudoTerminal(copia)) {
      if (copia >= 0)
        close(copia);
      DeixarParaOKernel(notificacao->id);
      return;
    }
    // Our copy keeps the description open until the answer is made.
    const std::uint64_t porta = FPortas.Identificar(copia);
    const TResposta resposta = ResponderLinhas(static_cast<std::uint32_t>(chamada.args[1]),
                                               chamada.args[2], *FPortas.Linhas(porta), alvo);
    close(copia);
    if (resposta.Esperar)
      FEsperas.push_back({notificacao->id, porta});
    else
      Responder(notificacao->id, resposta.Erro);
  }

  // A TIOCMIWAIT ends as on a serial port: with EIO when the port has been
  // closed, and by itself when a signal interrupts the caller.
  void RevisarEsperas() {
    std::erase_if(FEsperas, [this](const TEspera& AEspera) {
      std::uint64_t id = AEspera.Notificacao;
      if (ioctl(FFilho.Ouvinte, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) != 0)
        return true;
      if (FPortas.Aberta(AEspera.Porta))
        return false;
      Responder(AEspera.Notificacao, EIO);
      return true;
    });
  }

  void AtenderSinal() {
    signalfd_siginfo sinal{};
    if (read(FSinais, &sinal, sizeof sinal) != static_cast<ssize_t>(sizeof sinal))
      return;
    if (sinal.ssi_signo == SIGCHLD) {
      Colher();
      return;
    }
    // One typed at the terminal (SI_KERNEL) has reached the program's
    // process group already; only one sent to us alone is passed on.
    if (sinal.ssi_code <= 0 && !FFilhoTerminou)
      kill(FFilho.Pid, static_cast<int>(sinal.ssi_signo));
  }

  void Colher() {
    for (;;) {
      int estado = 0;
      const pid_t pid = waitpid(-1, &estado, WNOHANG);
      if (pid < 0 && errno == EINTR)
        continue;
      if (pid < 0) {
        FTodosTerminaram = errno == ECHILD;
        return;
      }
      if (pid == 0)
        return;
      if (pid == FFilho.Pid) {
        FFilhoTerminou = true;
        FSaida = WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : WEXITSTATUS(estado);
      }
    }
  }

  TFilho FFilho;
  int FSinais;
  std::size_t FTamanhoNotificacao = 0;
  std::size_t FTamanhoResposta = 0;
  TPortasAbertas FPortas;
  std::vector<TEspera> FEsperas;
  bool FOuvinteVivo = true;
  bool FFilhoTerminou = false;
  bool FTodosTerminaram = false;
  int FSaida = 0;
};

} // namespace

int Supervisionar(const TFilho& AFilho, int ASinais) {
  TSupervisor supervisor(AFilho, ASinais);
  return supervisor.Executar();
}

} // namespace Balanca::Host
