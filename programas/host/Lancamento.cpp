/*
 * Forks a child that puts itself under the seccomp filter and then executes the program, while the
 * parent follows its progress over a socket pair. Two reads in the parent decide the outcome: the
 * first must bring the filter's listener, the second must find the stream closed by a successful
 * exec. On any other outcome the parent closes the listener if it has one, reaps the child and
 * throws an ELancamento with the exit status to use.
 */
#include "Lancamento.h"

#include "FiltroDasLinhas.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// What the child tells us over the socket pair. The socket closes on exec,
// so its end without a word means the program runs.
enum class EEtapa : int { FiltroPronto, FiltroRecusado, ExecucaoFalhou };

struct TMensagem {
  EEtapa Etapa;
  int Erro;
};

// The descriptor travels as SCM_RIGHTS ancillary data, which gives the receiver a descriptor of
// its own for the same open file; with ADescritor at -1 no control data is attached. MSG_NOSIGNAL
// turns a vanished parent into an error instead of a SIGPIPE.
void Enviar(int ASocket, TMensagem AMensagem, int ADescritor) {
  iovec corpo{&AMensagem, sizeof AMensagem};
  msghdr cabecalho{};
  cabecalho.msg_iov = &corpo;
  cabecalho.msg_iovlen = 1;
  alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int))]{};
  if (ADescritor >= 0) {
    cabecalho.msg_control = controle;
    cabecalho.msg_controllen = sizeof controle;
    cmsghdr* anexo = CMSG_FIRSTHDR(&cabecalho);
    anexo->cmsg_level = SOL_SOCKET;
    anexo->cmsg_type = SCM_RIGHTS;
    anexo->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(anexo), &ADescritor, sizeof(int));
  }
  while (sendmsg(ASocket, &cabecalho, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// False at the end of the stream. ADescritor: the attached one, or -1.
bool Receber(int ASocket, TMensagem& AMensagem, int& ADescritor) {
  iovec corpo{&AMensagem, sizeof AMensagem};
  msghdr cabecalho{};
  cabecalho.msg_iov = &corpo;
  cabecalho.msg_iovlen = 1;
  alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int))]{};
  cabecalho.msg_control = controle;
  cabecalho.msg_controllen = sizeof controle;
  ssize_t lidos;
  while ((lidos = recvmsg(ASocket, &cabecalho, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  ADescritor = -1;
  cmsghdr* anexo = CMSG_FIRSTHDR(&cabecalho);
  if (anexo && anexo->cmsg_type == SCM_RIGHTS)
    std::memcpy(&ADescritor, CMSG_DATA(anexo), sizeof(int));
  // SOCK_SEQPACKET keeps message boundaries, so a read gives one whole message or, at the end of
  // the stream, 0 bytes with AMensagem untouched.
  return lidos == static_cast<ssize_t>(sizeof AMensagem);
}

[[noreturn]] void SerOFilho(int ASocket, char* const AArgv[], const sigset_t& AMascara) {
  // The mask survives exec: without this the program would start with the launcher's signals
  // blocked.
  sigprocmask(SIG_SETMASK, &AMascara, nullptr);
  const int ouvinte = InstalarFiltroDasLinhas();
  if (ouvinte < 0) {
    Enviar(ASocket, {EEtapa::FiltroRecusado, errno}, -1);
    _exit(126);
  }
  Enviar(ASocket, {EEtapa::FiltroPronto, 0}, ouvinte);
  close(ouvinte);
  execvp(AArgv[0], AArgv);
  Enviar(ASocket, {EEtapa::ExecucaoFalhou, errno}, -1);
  _exit(127);
}

std::string PorQueORecusou(int AErro) {
  std::string motivo = std::strerror(AErro);
  switch (AErro) {
  case EINVAL:
  case ENOSYS:
    return motivo +
           " (o kernel não tem a notificação do seccomp ao espaço do usuário, do Linux 5.0 "
           "em diante, ou o seccomp está desligado)";
  case EBUSY:
    return motivo +
           " (o processo já roda sob outro supervisor de seccomp, como outro balanca-host)";
  default:
    return motivo;
  }
}

ELancamento FalhaDoFilho(TMensagem AMensagem, const char* APrograma) {
  if (AMensagem.Etapa == EEtapa::FiltroRecusado)
    return ELancamento(126, std::string("o kernel recusou o filtro seccomp: ") +
                                PorQueORecusou(AMensagem.Erro));
  const bool naoAchou = AMensagem.Erro == ENOENT;
  return ELancamento(naoAchou ? 127 : 126,
                     std::string(APrograma) + ": " +
                         (naoAchou ? "programa não encontrado" : std::strerror(AMensagem.Erro)));
}

} // namespace

TFilho Lancar(char* const AArgv[], const sigset_t& AMascara) {
  int par[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, par) != 0)
    throw ELancamento(126, std::string("socketpair: ") + std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0) {
    close(par[0]);
    close(par[1]);
    throw ELancamento(126, std::string("fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    close(par[0]);
    SerOFilho(par[1], AArgv, AMascara);
  }
  // While our copy of the child's end stayed open, the second read would never see the end of the
  // stream.
  close(par[1]);
  TFilho filho{pid, -1};
  TMensagem mensagem{};
  int anexo = -1;
  bool falhou = !Receber(par[0], mensagem, filho.Ouvinte);
  // After the listener, the only message left to come is a failed exec, so here success is the
  // read that returns false. Its attachment goes to anexo because Receber resets that argument to
  // -1, which would lose the listener.
  if (!falhou && mensagem.Etapa == EEtapa::FiltroPronto && filho.Ouvinte >= 0)
    falhou = Receber(par[0], mensagem, anexo);
  else
    falhou = true;
  close(par[0]);
  if (!falhou)
    return filho;
  if (filho.Ouvinte >= 0)
    close(filho.Ouvinte);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Still the first stage, whether received or left by the zero initialisation: the child reported
  // no error of its own.
  if (mensagem.Etapa == EEtapa::FiltroPronto)
    throw ELancamento(126, "o processo filho terminou antes de executar o programa");
  throw FalhaDoFilho(mensagem, AArgv[0]);
}

} // namespace Balanca::Host
