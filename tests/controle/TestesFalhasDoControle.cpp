// Commands at the edges: spaces around a weight, bytes no client of ours
// sends, a client that never sends a line break, and a monitor switched on
// over a port whose host has gone.

#include "BalancaEmExecucao.h"
#include "LocalDoControle.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TestesControle;
using namespace std::chrono_literals;

namespace {

// ABytes on the tool's raw socket, the writing side closed after them when
// AFecharEscrita; all the tool answers before it closes, or before 30 s.
std::string PedirCru(const std::string& ASoquete, const std::string& ABytes, bool AFecharEscrita) {
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::memcpy(endereco.sun_path, ASoquete.data(), ASoquete.size());
  if (::connect(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    ::close(soquete);
    return "(no connection)";
  }
  [[maybe_unused]] const auto escritos = ::send(soquete, ABytes.data(), ABytes.size(), MSG_NOSIGNAL);
  if (AFecharEscrita)
    ::shutdown(soquete, SHUT_WR);
  std::string resposta;
  const auto prazo = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    pollfd espera{soquete, POLLIN, 0};
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
        prazo - std::chrono::steady_clock::now());
    if (falta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(falta.count())) <= 0)
      break;
    char bloco[512];
    const ssize_t n = ::read(soquete, bloco, sizeof bloco);
    if (n <= 0)
      break;
    resposta.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(soquete);
  return resposta;
}

class FalhasDoControle : public TBalancaNoPar {
protected:
  FalhasDoControle() : TBalancaNoPar({}, "falhas-controle") {}
  std::string Soquete() const { return Balanca::Controle::LocalDoControle(FIni).Soquete; }
};

TEST_F(FalhasDoControle, EspacoAntesOuDepoisDoPesoERecusadoDoMesmoJeito) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "2,5"}).Status, 0);
  for (const std::string peso : {" 7", "7,318 ", " 7,318 ", "7 "}) {
    const Balanca::Testes::TResultado fim = FBalanca->Controlar({"peso", peso});
    EXPECT_EQ(fim.Status, 1) << "\"" << peso << "\"";
    EXPECT_NE(fim.Erros.find("peso inválido"), std::string::npos) << peso << ": " << fim.Erros;
  }
  EXPECT_EQ(FBalanca->Estado("leitura"), "2,500");
}

TEST_F(FalhasDoControle, ByteNuloNoComandoNaoCortaAMensagem) {
  const std::string resposta = PedirCru(Soquete(), std::string("voar\0depois\n", 12), false);
  EXPECT_TRUE(resposta.starts_with("erro\n")) << resposta;
  EXPECT_NE(resposta.find("voar\\x00depois"), std::string::npos) << resposta;
}

TEST_F(FalhasDoControle, EstadoSemQuebraDeLinhaAntesDoFimEAtendido) {
  const std::string resposta = PedirCru(Soquete(), "estado", true);
  EXPECT_TRUE(resposta.starts_with("ok\n")) << resposta;
  EXPECT_NE(resposta.find("\nporta=COM1\n"), std::string::npos) << resposta;
}

TEST_F(FalhasDoControle, MonitorarLigaSoDizOkComAPortaLegivel) {
  ASSERT_EQ(FBalanca->Controlar({"monitorar", "desliga"}).Status, 0);
  // The port stays open while monitoring is off; its host goes meanwhile.
  FHost.FecharHost();
  const Balanca::Testes::TResultado fim = FBalanca->Controlar({"monitorar", "liga"});
  EXPECT_EQ(fim.Status, 1) << fim.Erros;
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "parada por erro");
}

} // namespace

namespace {

// A connection that only connects, never sends: non-blocking, so that a
// full backlog says so instead of waiting. -1 when the tool takes no more.
int ConectarCalado(const std::string& ASoquete) {
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::memcpy(endereco.sun_path, ASoquete.data(), ASoquete.size());
  if (::connect(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
    ::close(soquete);
    return -1;
  }
  return soquete;
}

// What the tool says on ASoquete before it closes it, or before APrazo.
std::string LerAteFechar(int ASoquete, std::chrono::milliseconds APrazo) {
  std::string lido;
  const auto fim = std::chrono::steady_clock::now() + APrazo;
  for (;;) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
        fim - std::chrono::steady_clock::now());
    pollfd espera{ASoquete, POLLIN, 0};
    if (falta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(falta.count())) <= 0)
      return lido + "(still open)";
    char bloco[256];
    const ssize_t n = ::read(ASoquete, bloco, sizeof bloco);
    if (n <= 0)
      return lido;
    lido.append(bloco, static_cast<std::size_t>(n));
  }
}

TEST_F(FalhasDoControle, ConexaoCaladaEFechadaDepoisDoPrazo) {
  const int calada = ConectarCalado(Soquete());
  ASSERT_GE(calada, 0);
  // The limit is 10 s; a connection still open at 60 s was never let go.
  EXPECT_EQ(LerAteFechar(calada, 60s), "");
  ::close(calada);
  EXPECT_EQ(FBalanca->Controlar({"estado"}).Status, 0);
}

TEST_F(FalhasDoControle, ConexoesAlemDoLimiteSaoRecusadasEOCanalContinua) {
  constexpr std::size_t Limite = 64; // TServidorDeControle::ConexoesMaximas
  constexpr int Alem = 6;
  std::vector<int> conexoes;
  ASSERT_TRUE(Balanca::Testes::EsperarAte(
      [&] {
        if (const int nova = ConectarCalado(Soquete()); nova >= 0)
          conexoes.push_back(nova);
        return conexoes.size() == Limite + Alem;
      },
      30s));
  // The refused hear so at once; the others hear nothing until their time
  // runs out.
  std::map<int, std::string> respostas;
  int recusadas = 0;
  Balanca::Testes::EsperarAte(
      [&] {
        recusadas = 0;
        for (const int conexao : conexoes) {
          char bloco[256];
          const ssize_t n = ::recv(conexao, bloco, sizeof bloco, MSG_DONTWAIT);
          if (n > 0)
            respostas[conexao].append(bloco, static_cast<std::size_t>(n));
          recusadas += respostas[conexao].starts_with("erro\ncanal de controle ocupado");
        }
        return recusadas >= Alem;
      },
      30s);
  EXPECT_EQ(recusadas, Alem);
  for (const int conexao : conexoes)
    ::close(conexao);
  EXPECT_TRUE(Balanca::Testes::EsperarAte(
      [&] { return FBalanca->Controlar({"estado"}).Status == 0; }));
}

// Descriptors exhausted while clients pile up: accepting fails, and the
// channel must come back once they have gone.
TEST_F(FalhasDoControle, FaltaDeDescritoresNaoDerrubaOCanal) {
  const pid_t balanca = FBalanca->Processo().Pid();
  const auto abertos = std::distance(
      fs::directory_iterator("/proc/" + std::to_string(balanca) + "/fd"), fs::directory_iterator());
  const rlimit limite{static_cast<rlim_t>(abertos + 8), static_cast<rlim_t>(abertos + 8)};
  ASSERT_EQ(::prlimit(balanca, RLIMIT_NOFILE, &limite, nullptr), 0) << std::strerror(errno);
  // Connecting again and again, as a client in a loop does, until the
  // tool has no descriptor left to accept with.
  std::vector<int> conexoes;
  EXPECT_TRUE(Balanca::Testes::EsperarAte(
      [&] {
        if (const int nova = ConectarCalado(Soquete()); nova >= 0)
          conexoes.push_back(nova);
        return FBalanca->Registro().find("falha ao aceitar conexão") != std::string::npos;
      },
      60s))
      << FBalanca->Registro();
  for (const int conexao : conexoes)
    ::close(conexao);
  EXPECT_TRUE(Balanca::Testes::EsperarAte(
      [&] { return FBalanca->Controlar({"estado"}).Status == 0; }, 30s))
      << FBalanca->Registro();
}

} // namespace
