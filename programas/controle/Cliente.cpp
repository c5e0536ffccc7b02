#include "Cliente.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace Balanca::Controle {

namespace {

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

// -1 with errno set when nothing listens there or it cannot be reached.
int Conectar(const std::string& ASoquete) {
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (soquete < 0)
    return -1;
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

bool EscreverTudo(int ADescritor, std::string_view ATexto) {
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

// Reads the first line (the status), then copies the rest as it comes.
int Retransmitir(int ADescritor) {
  std::string status;
  std::ostream* destino = nullptr;
  int saida = SaidaUsoOuSemBalanca;
  char bloco[4096];
  for (;;) {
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
    std::cerr << "balanca-controle: a balança fechou o canal sem responder\n";
  return saida;
}

} // namespace

std::optional<TRespostaDaBalanca> Perguntar(const TLocalDoControle& ALocal,
                                            const std::string& AComando) {
  const int soquete = Conectar(ALocal.Soquete);
  if (soquete < 0)
    return std::nullopt;
  TConexao conexao(soquete);
  // A tool stopped (SIGSTOP) or busy must not hold the caller for ever.
  const timeval prazo{2, 0};
  ::setsockopt(soquete, SOL_SOCKET, SO_RCVTIMEO, &prazo, sizeof prazo);
  if (!EscreverTudo(soquete, AComando + "\n"))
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

int EnviarComando(const TLocalDoControle& ALocal, const std::string& AComando) {
  const int soquete = Conectar(ALocal.Soquete);
  if (soquete < 0) {
    if (errno == ENOENT || errno == ECONNREFUSED)
      std::cerr << "balanca-controle: nenhuma balança em execução para " << ALocal.ArquivoIni
                << "\n";
    else
      std::cerr << "balanca-controle: não foi possível falar com a balança de " << ALocal.ArquivoIni
                << " (" << ALocal.Soquete << "): " << std::strerror(errno) << "\n";
    return SaidaUsoOuSemBalanca;
  }
  TConexao conexao(soquete);
  if (!EscreverTudo(conexao.Descritor(), AComando + "\n")) {
    std::cerr << "balanca-controle: a balança fechou o canal: " << std::strerror(errno) << "\n";
    return SaidaUsoOuSemBalanca;
  }
  return Retransmitir(conexao.Descritor());
}

} // namespace Balanca::Controle
