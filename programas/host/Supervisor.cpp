#include "Supervisor.h"

#include "Alvo.h"
#include "Avisos.h"
#include "Descendentes.h"
#include "LinhasDoModem.h"
#include "PortasAbertas.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <unordered_map>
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

using TRelogio = std::chrono::steady_clock;

// How often the TIOCMIWAIT calls in progress are looked at: the port may
// have been closed meanwhile (the kernel tells nobody), and then its waits
// end. On a timer of its own, not on each call, so that a call costs the
// same however many threads wait.
constexpr std::chrono::milliseconds IntervaloDasEsperas{50};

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

// The waits on one port. A caller interrupted by a signal leaves its entry
// behind (the kernel tells nobody that either): those are swept out when the
// list has doubled since the last sweep.
struct TEsperasDaPorta {
  std::vector<std::uint64_t> Notificacoes;
  std::size_t VarrerCom = 16;
};

class TSupervisor {
public:
  TSupervisor(const TFilho& AFilho, int ASinais) : FFilho(AFilho), FSinais(ASinais) {
    seccomp_notif_sizes tamanhos{};
    syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &tamanhos);
    FNotificacao.resize(std::max<std::size_t>(tamanhos.seccomp_notif, sizeof(seccomp_notif)));
    FResposta.resize(
        std::max<std::size_t>(tamanhos.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
  }

  int Executar() {
    while (!FTodosTerminaram) {
      // Once no process is left under the filter the listener reports a
      // hang-up for good; only the signals matter then.
      pollfd aguardados[2] = {{FOuvinteVivo ? FFilho.Ouvinte : -1, POLLIN, 0},
                              {FSinais, POLLIN, 0}};
      if (poll(aguardados, 2, PrazoAteARevisao()) < 0 && errno != EINTR)
        break;
      if (aguardados[0].revents & POLLIN)
        AtenderNotificacao();
      else if (aguardados[0].revents & (POLLHUP | POLLERR))
        FOuvinteVivo = false;
      if (aguardados[1].revents & POLLIN)
        AtenderSinal();
      if (!FEsperas.empty() && TRelogio::now() >= FProximaRevisao)
        RevisarEsperas();
    }
    return FSaida;
  }

private:
  // -1 (no limit) while nobody waits.
  int PrazoAteARevisao() const {
    if (FEsperas.empty())
      return -1;
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(FProximaRevisao -
                                                                     TRelogio::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, falta.count()));
  }

  void Responder(std::uint64_t AId, int AErro, std::uint32_t AFlags = 0) {
    std::fill(FResposta.begin(), FResposta.end(), 0);
    auto* resposta = reinterpret_cast<seccomp_notif_resp*>(FResposta.data());
    resposta->id = AId;
    resposta->error = -AErro;
    resposta->flags = AFlags;
    // ENOENT: the caller was interrupted or has died meanwhile; nobody waits.
    ioctl(FFilho.Ouvinte, SECCOMP_IOCTL_NOTIF_SEND, resposta);
  }

  void DeixarParaOKernel(std::uint64_t AId) { Responder(AId, 0, SECCOMP_USER_NOTIF_FLAG_CONTINUE); }

  void AtenderNotificacao() {
    std::fill(FNotificacao.begin(), FNotificacao.end(), 0);
    auto* notificacao = reinterpret_cast<seccomp_notif*>(FNotificacao.data());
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
    const auto porta = FPortas.Acompanhar(copia);
    if (!porta) {
      AvisarUmaVez(EAviso::PortaSemAcompanhamento,
                   std::string("não foi possível acompanhar mais uma porta (") +
                       std::strerror(errno) +
                       "): as chamadas das linhas de modem nas portas novas vão ao kernel, que "
                       "as recusa (ENOTTY), até que outras se fechem");
      close(copia);
      DeixarParaOKernel(notificacao->id);
      return;
    }
    const TResposta resposta = ResponderLinhas(static_cast<std::uint32_t>(chamada.args[1]),
                                               chamada.args[2], porta->Linhas, alvo);
    close(copia);
    if (resposta.Esperar)
      Esperar(porta->Id, notificacao->id);
    else
      Responder(notificacao->id, resposta.Erro);
  }

  void Esperar(std::uint64_t APorta, std::uint64_t ANotificacao) {
    if (FEsperas.empty())
      FProximaRevisao = TRelogio::now() + IntervaloDasEsperas;
    FEsperas[APorta].Notificacoes.push_back(ANotificacao);
  }

  bool AindaEspera(std::uint64_t ANotificacao) const {
    std::uint64_t id = ANotificacao;
    return ioctl(FFilho.Ouvinte, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) == 0;
  }

  void VarrerInterrompidas(TEsperasDaPorta& AEsperas) {
    std::erase_if(AEsperas.Notificacoes,
                  [this](std::uint64_t ANotificacao) { return !AindaEspera(ANotificacao); });
    AEsperas.VarrerCom = std::max<std::size_t>(16, 2 * AEsperas.Notificacoes.size());
  }

  // A TIOCMIWAIT ends as on a serial port: with EIO when the port has been
  // closed, and by itself when a signal interrupts the caller.
  void RevisarEsperas() {
    for (auto entrada = FEsperas.begin(); entrada != FEsperas.end();) {
      auto& [porta, esperas] = *entrada;
      if (FPortas.Aberta(porta)) {
        if (esperas.Notificacoes.size() >= esperas.VarrerCom)
          VarrerInterrompidas(esperas);
      } else {
        // ENOENT for those interrupted meanwhile: harmless.
        for (std::uint64_t notificacao : esperas.Notificacoes)
          Responder(notificacao, EIO);
        esperas.Notificacoes.clear();
      }
      entrada = esperas.Notificacoes.empty() ? FEsperas.erase(entrada) : std::next(entrada);
    }
    FProximaRevisao = TRelogio::now() + IntervaloDasEsperas;
  }

  void AtenderSinal() {
    signalfd_siginfo sinal{};
    if (read(FSinais, &sinal, sizeof sinal) != static_cast<ssize_t>(sizeof sinal))
      return;
    if (sinal.ssi_signo == SIGCHLD) {
      Colher();
      return;
    }
    const int numero = static_cast<int>(sinal.ssi_signo);
    // One typed at the terminal (SI_KERNEL) has reached the program's
    // process group already; only one sent to us alone is passed on.
    const bool soANos = sinal.ssi_code <= 0;
    if (!FFilhoTerminou) {
      if (soANos)
        kill(FFilho.Pid, numero);
      return;
    }
    // The program has ended and what it left (a daemon, Wine's server) keeps
    // us here: the signal asks us to stop, so it goes to those that remain
    // and we end, rather than wait for them.
    if (soANos)
      SinalizarDescendentes(numero);
    FTodosTerminaram = true;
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
  // Sized once by the kernel's own figures, which may exceed our headers'.
  std::vector<unsigned char> FNotificacao;
  std::vector<unsigned char> FResposta;
  TPortasAbertas FPortas;
  std::unordered_map<std::uint64_t, TEsperasDaPorta> FEsperas; // by port
  TRelogio::time_point FProximaRevisao{};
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
