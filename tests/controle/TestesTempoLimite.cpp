// balanca-controle against a tool that is frozen: a fake one that listens
// where the client looks for the tool (the same --ini and runtime folder as
// the other tests) and never answers. The client must give up after its time
// limit, with its own status and message; "trafego" only while its first
// line is missing.

#include "BalancaEmExecucao.h"
#include "LocalDoControle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TProcesso;
using Balanca::Testes::TResultado;
using TRelogio = std::chrono::steady_clock;

namespace {

constexpr int SaidaSemResposta = 3;
// A frozen client is killed after this: far beyond any limit used here.
constexpr auto PrazoDoCliente = 60s;

enum class TComportamento {
  NaoAceita,       // listens; connections wait in its queue
  FilaCheia,       // listens with its queue full: connect itself waits
  AceitaECala,     // accepts, reads the command, never answers
  RespondeOkECala, // answers the status line and part of an answer, never closes
  TrafegoQuieto,   // "ok", then silent for ASilencio, then one line and closes
};

// A listening socket where balanca-controle looks for the tool on AIni, and
// a thread that treats each connection as AComportamento says.
class TBalancaCongelada {
public:
  TBalancaCongelada(const std::string& AIni, TComportamento AComportamento,
                    std::chrono::milliseconds ASilencio = 0ms)
      : FComportamento(AComportamento), FSilencio(ASilencio) {
    const Balanca::Controle::TLocalDoControle local = Balanca::Controle::LocalDoControle(AIni);
    Balanca::Controle::PrepararPastaPrivada(local.Pasta);
    FSoquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::memcpy(endereco.sun_path, local.Soquete.data(), local.Soquete.size());
    ::unlink(local.Soquete.c_str());
    EXPECT_EQ(::bind(FSoquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0)
        << std::strerror(errno);
    EXPECT_EQ(::listen(FSoquete, FComportamento == TComportamento::FilaCheia ? 0 : 16), 0)
        << std::strerror(errno);
    FCaminho = local.Soquete;
    if (FComportamento == TComportamento::FilaCheia)
      EncherFila(endereco);
    else if (FComportamento != TComportamento::NaoAceita)
      FAtendente = std::thread([this] { Atender(); });
  }
  ~TBalancaCongelada() {
    FFim = true;
    if (FAtendente.joinable())
      FAtendente.join();
    for (int conexao : FConexoes)
      ::close(conexao);
    ::close(FSoquete);
    ::unlink(FCaminho.c_str());
  }
  TBalancaCongelada(const TBalancaCongelada&) = delete;
  TBalancaCongelada& operator=(const TBalancaCongelada&) = delete;

private:
  // Connects without waiting until the queue refuses one more.
  void EncherFila(const sockaddr_un& AEndereco) {
    for (int i = 0; i < 64; ++i) {
      const int cliente = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (::connect(cliente, reinterpret_cast<const sockaddr*>(&AEndereco), sizeof AEndereco) !=
          0) {
        EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
        ::close(cliente);
        return;
      }
      FConexoes.push_back(cliente);
    }
    ADD_FAILURE() << "the queue never filled";
  }

  void Atender() {
    while (!FFim) {
      pollfd alvo{FSoquete, POLLIN, 0};
      if (::poll(&alvo, 1, 50) <= 0)
        continue;
      const int conexao = ::accept4(FSoquete, nullptr, nullptr, SOCK_CLOEXEC);
      if (conexao < 0)
        continue;
      FConexoes.push_back(conexao); // kept open: the tool never hangs up
      Tratar(conexao);
    }
  }

  void Tratar(int AConexao) {
    char comando[256];
    [[maybe_unused]] const ssize_t lidos = ::read(AConexao, comando, sizeof comando);
    if (FComportamento == TComportamento::AceitaECala)
      return;
    Enviar(AConexao, FComportamento == TComportamento::RespondeOkECala ? "ok\nleitura=" : "ok\n");
    if (FComportamento != TComportamento::TrafegoQuieto)
      return;
    // Silent for longer than the client's limit, but alive.
    const auto fimDoSilencio = TRelogio::now() + FSilencio;
    while (!FFim && TRelogio::now() < fimDoSilencio)
      std::this_thread::sleep_for(20ms);
    Enviar(AConexao, "linha depois do silêncio\n");
    ::shutdown(AConexao, SHUT_RDWR);
  }

  static void Enviar(int AConexao, std::string_view ATexto) {
    EXPECT_EQ(::send(AConexao, ATexto.data(), ATexto.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(ATexto.size()));
  }

  TComportamento FComportamento;
  std::chrono::milliseconds FSilencio;
  int FSoquete = -1;
  std::string FCaminho;
  std::vector<int> FConexoes;
  std::atomic<bool> FFim = false;
  std::thread FAtendente;
};

struct TExecucao {
  TResultado Fim;
  std::chrono::milliseconds Duracao;
};

TExecucao ControlarCronometrado(const std::vector<std::string>& AArgumentos) {
  std::vector<std::string> comando{BALANCA_CONTROLE_EXECUTAVEL};
  comando.insert(comando.end(), AArgumentos.begin(), AArgumentos.end());
  const auto inicio = TRelogio::now();
  TProcesso cliente(comando, {}, true);
  TResultado fim = cliente.Aguardar(PrazoDoCliente);
  return {fim, std::chrono::duration_cast<std::chrono::milliseconds>(TRelogio::now() - inicio)};
}

class TempoLimiteDoControle : public ::testing::Test {
protected:
  void SetUp() override { UsarRuntime(FPasta.Runtime()); }
  TPastaDeTeste FPasta{"controle-tempo"};
  std::string FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
};

TEST_F(TempoLimiteDoControle, BalancaQueNaoRespondeEncerraComStatusProprio) {
  struct Caso {
    const char* nome;
    TComportamento comportamento;
    std::vector<std::string> opcoes;
    std::string comando;
    int segundos; // the limit in force
  } casos[] = {
      {"never accepted", TComportamento::NaoAceita, {"--tempo-limite", "1"}, "estado", 1},
      {"queue full", TComportamento::FilaCheia, {"--tempo-limite", "1"}, "estado", 1},
      {"accepted, never answered", TComportamento::AceitaECala, {"--tempo-limite=1"}, "gerar", 1},
      {"status line, then silence",
       TComportamento::RespondeOkECala,
       {"--tempo-limite", "1"},
       "estado",
       1},
      {"trafego with no first line",
       TComportamento::AceitaECala,
       {"--tempo-limite", "1"},
       "trafego",
       1},
      {"the default limit", TComportamento::AceitaECala, {}, "estado", 5},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TBalancaCongelada balanca(FIni, caso.comportamento);
    std::vector<std::string> argumentos{"--ini", FIni};
    argumentos.insert(argumentos.end(), caso.opcoes.begin(), caso.opcoes.end());
    argumentos.push_back(caso.comando);
    const TExecucao execucao = ControlarCronometrado(argumentos);
    EXPECT_EQ(execucao.Fim.Status, SaidaSemResposta) << execucao.Fim.Erros;
    EXPECT_NE(execucao.Fim.Erros.find("balanca-controle: a balança não respondeu em " +
                                      std::to_string(caso.segundos) + " s (--tempo-limite)"),
              std::string::npos)
        << execucao.Fim.Erros;
    // Never before its limit.
    EXPECT_GE(execucao.Duracao, std::chrono::seconds(caso.segundos));
  }
}

TEST_F(TempoLimiteDoControle, SemLimiteQuandoNaoCabeUm) {
  // A tool silent for three seconds after its first line, then done:
  // following the log, a quiet tool is no frozen one; and with no limit
  // asked, any command waits it out.
  struct Caso {
    const char* nome;
    std::vector<std::string> opcoes;
    std::vector<std::string> comando;
  } casos[] = {
      {"trafego past its limit", {"--tempo-limite", "1"}, {"trafego"}},
      {"trafego --json past its limit", {"--tempo-limite", "1"}, {"trafego", "--json"}},
      {"no limit at all", {"--tempo-limite", "0"}, {"estado"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TBalancaCongelada balanca(FIni, TComportamento::TrafegoQuieto, 3s);
    std::vector<std::string> argumentos{"--ini", FIni};
    argumentos.insert(argumentos.end(), caso.opcoes.begin(), caso.opcoes.end());
    argumentos.insert(argumentos.end(), caso.comando.begin(), caso.comando.end());
    const TExecucao execucao = ControlarCronometrado(argumentos);
    EXPECT_EQ(execucao.Fim.Status, 0) << execucao.Fim.Erros;
    EXPECT_EQ(execucao.Fim.Saida, "linha depois do silêncio\n");
    EXPECT_EQ(execucao.Fim.Erros, "");
  }
}

} // namespace
