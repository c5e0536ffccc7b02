#include "Cliente.h"

#include "Relogio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Balanca::Controle {

namespace {

// No deadline: the wait lasts as long as the tool keeps the channel open.
using TPrazo = std::optional<TRelogio::time_point>;

class TConexao {
public:
  explicit TConexao(int ADescritor) : FDescritor(ADescritor) {}
  ~TConexao() { ::close(FDescritor); }
  TConexao(const TConexao&) = delete;
  TConexao& operator=(const TConexao&) = delete;
  int Descritor() const { return FDescritor; }

private:
  int FDescritor;
};

// What is left until APrazo, for poll and SO_SNDTIMEO; -1 for no deadline.
int MilissegundosRestantes(const TPrazo& APrazo) {
  return APrazo ? MilissegundosAte(*APrazo) : -1;
}

// Bounds connect (a tool that stopped accepting fills its queue, and then
// connect waits for room) and send by APrazo.
void LimitarEnvio(int ASoquete, const TPrazo& APrazo) {
  if (!APrazo)
    return;
  const int ms = std::max(MilissegundosRestantes(APrazo), 1);
  timeval limite{};
  limite.tv_sec = ms / 1000;
  limite.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(ASoquete, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
}

// -1 with errno set when nothing listens there, it cannot be reached, or
// (EAGAIN) APrazo passed first.
int Conectar(const std::string& ASoquete, const TPrazo& APrazo) {
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (soquete < 0)
    return -1;
  LimitarEnvio(soquete, APrazo);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::memcpy(endereco.sun_path, ASoquete.data(), ASoquete.size());
  if (::connect(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    const int erro = errno;
    ::close(soquete);
    errno = erro;
    return -1;
  }
  return soquete;
}

// False with errno set when the text could not all be sent: the peer gone,
// or (EAGAIN) the send limit passed.
bool EnviarTudoOuFalso(int ADescritor, std::string_view ATexto) {
  while (!ATexto.empty()) {
    const ssize_t n = ::send(ADescritor, ATexto.data(), ATexto.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    ATexto.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// False when APrazo passed with nothing to read.
bool EsperarLeitura(int ADescritor, const TPrazo& APrazo) {
  for (;;) {
    pollfd alvo{ADescritor, POLLIN, 0};
    const int prontos = ::poll(&alvo, 1, MilissegundosRestantes(APrazo));
    if (prontos < 0 && errno == EINTR)
      continue;
    // An error or hang-up is for the read to find.
    return prontos != 0;
  }
}

// A device number as the table of locks writes it: major and minor in
// two-digit hexadecimal.
std::string DispositivoEmLocks(dev_t ADispositivo) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%02x:%02x", major(ADispositivo), minor(ADispositivo));
  return texto;
}

// Whether a tool holds ALocal's lock now, read from the system's table of
// locks: taking the lock, even for a moment, could turn away a tool that
// starts at that moment. Linux only.
bool BalancaEmExecucao(const TLocalDoControle& ALocal) {
  struct stat trava {};
  if (::stat(ALocal.Trava.c_str(), &trava) != 0)
    return false;
  std::ifstream travas("/proc/locks");
  std::string linha;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": device and inode
  // in the sixth field.
  const std::string arquivo = ":" + std::to_string(trava.st_ino);
  while (std::getline(travas, linha)) {
    std::istringstream campos(linha);
    std::string numero, tipo, modo, acesso, processo, local;
    campos >> numero >> tipo >> modo >> acesso >> processo >> local;
    if (tipo == "FLOCK" && local.ends_with(arquivo) &&
        local.starts_with(DispositivoEmLocks(trava.st_dev) + ":"))
      return true;
  }
  return false;
}

// A tool runs but let this connection go without a word, or would not take
// it: its channel is full, or it is starting or closing.
int AvisarOcupada(const TLocalDoControle& ALocal) {
  std::cerr << "balanca-controle: a balança de " << ALocal.ArquivoIni
            << " está ocupada e não atendeu (canal de controle cheio, ou a balança começando "
               "ou encerrando); tente de novo\n";
  return SaidaErroDaBalanca;
}

void AvisarSemResposta(std::chrono::seconds ATempoLimite) {
  std::cerr << "balanca-controle: a balança não respondeu em " << ATempoLimite.count()
            << " s (--tempo-limite)\n";
}

// Reads the first line (the status), then copies the rest as it comes. The
// deadline holds until the tool closes, or only until the status line when
// AAcompanha (trafego). Nothing when the tool closed before its status
// line.
std::optional<int> Retransmitir(int ADescritor, const TPrazo& APrazo, bool AAcompanha,
                                std::chrono::seconds ATempoLimite) {
  std::string status;
  std::ostream* destino = nullptr;
  int saida = SaidaUsoOuSemBalanca;
  char bloco[4096];
  for (;;) {
    if (!EsperarLeitura(ADescritor, destino && AAcompanha ? TPrazo() : APrazo)) {
      AvisarSemResposta(ATempoLimite);
      return SaidaSemResposta;
    }
    const ssize_t n = ::read(ADescritor, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    std::string_view dados(bloco, static_cast<std::size_t>(n));
    if (!destino) {
      const auto fim = dados.find('\n');
      status.append(dados.substr(0, fim));
      if (fim == std::string_view::npos)
        continue;
      dados.remove_prefix(fim + 1);
      saida = status == "ok"     ? SaidaSucesso
              : status == "erro" ? SaidaErroDaBalanca
                                 : SaidaUsoOuSemBalanca;
      destino = saida == SaidaSucesso ? &std::cout : &std::cerr;
    }
    destino->write(dados.data(), static_cast<std::streamsize>(dados.size()));
    destino->flush();
  }
  if (!destino)
    return std::nullopt;
  return saida;
}

// What the tool said, or, when it said nothing, whether it still runs.
int ConcluirConversa(const TLocalDoControle& ALocal, int ADescritor, const TPrazo& APrazo,
                     bool AAcompanha, std::chrono::seconds ATempoLimite) {
  if (const std::optional<int> saida = Retransmitir(ADescritor, APrazo, AAcompanha, ATempoLimite))
    return *saida;
  if (BalancaEmExecucao(ALocal))
    return AvisarOcupada(ALocal);
  std::cerr << "balanca-controle: a balança fechou o canal sem responder\n";
  return SaidaUsoOuSemBalanca;
}

} // namespace

std::optional<TRespostaDaBalanca> Perguntar(const TLocalDoControle& ALocal,
                                            const std::string& AComando) {
  // A tool stopped (SIGSTOP) or busy must not hold the caller for ever.
  const TPrazo prazo = TRelogio::now() + std::chrono::seconds(2);
  const int soquete = Conectar(ALocal.Soquete, prazo);
  if (soquete < 0)
    return std::nullopt;
  TConexao conexao(soquete);
  const timeval limite{2, 0};
  ::setsockopt(soquete, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
  if (!EnviarTudoOuFalso(soquete, AComando + "\n"))
    return std::nullopt;
  std::string tudo;
  char bloco[4096];
  for (;;) {
    const ssize_t n = ::read(soquete, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::nullopt;
    if (n == 0)
      break;
    tudo.append(bloco, static_cast<std::size_t>(n));
  }
  const auto fim = tudo.find('\n');
  if (fim == std::string::npos)
    return std::nullopt;
  return TRespostaDaBalanca{tudo.substr(0, fim), tudo.substr(fim + 1)};
}

int EnviarComando(const TLocalDoControle& ALocal, const std::string& AComando,
                  std::chrono::seconds ATempoLimite) {
  const TPrazo prazo = ATempoLimite.count() > 0 ? TPrazo(TRelogio::now() + ATempoLimite) : TPrazo();
  const int soquete = Conectar(ALocal.Soquete, prazo);
  if (soquete < 0) {
    if (errno == EAGAIN) {
      AvisarSemResposta(ATempoLimite);
      return SaidaSemResposta;
    }
    // Between the socket's name and its listening, or after the listener
    // closed, a tool still runs: its lock tells.
    if ((errno == ENOENT || errno == ECONNREFUSED) && BalancaEmExecucao(ALocal))
      return AvisarOcupada(ALocal);
    if (errno == ENOENT || errno == ECONNREFUSED)
      std::cerr << "balanca-controle: nenhuma balança em execução para " << ALocal.ArquivoIni
                << "\n";
    else
      std::cerr << "balanca-controle: não foi possível falar com a balança de " << ALocal.ArquivoIni
                << " (" << ALocal.Soquete << "): " << std::strerror(errno) << "\n";
    return SaidaUsoOuSemBalanca;
  }
  TConexao conexao(soquete);
  LimitarEnvio(conexao.Descritor(), prazo);
  if (!EnviarTudoOuFalso(conexao.Descritor(), AComando + "\n")) {
    if (errno == EAGAIN) {
      AvisarSemResposta(ATempoLimite);
      return SaidaSemResposta;
    }
    // The tool closed before reading the command (a full channel answers
    // at once and lets go): what it said before closing is still there.
    if (errno != EPIPE && errno != ECONNRESET) {
      std::cerr << "balanca-controle: a balança fechou o canal: " << std::strerror(errno) << "\n";
      return SaidaUsoOuSemBalanca;
    }
  }
  return ConcluirConversa(ALocal, conexao.Descritor(), prazo, AcompanhaORegistro(AComando),
                          ATempoLimite);
}

} // namespace Balanca::Controle
