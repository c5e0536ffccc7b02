// The control channel answers its own user only: another user is stopped by
// the folder's mode, and one who could pass the folder (CAP_DAC_OVERRIDE) by
// the peer check.

#include "BalancaEmExecucao.h"
#include "LocalDoControle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestesControle;

namespace {

constexpr uid_t Nobody = 65534;

enum TResultadoDoFilho { Atendido = 10, Negado, SemConexao, SemTroca };

// Who asks: the tool's own user, nobody with only the power to pass any
// folder's mode (CAP_DAC_OVERRIDE), or plain nobody.
enum class TQuem { Dono, NobodyQuePassa, NobodySemPasse };

// In a forked child: becomes who AQuem says; then asks the tool for its
// state on the raw socket.
[[noreturn]] void PerguntarComoNobody(const std::string& ASoquete, TQuem AQuem) {
  if (AQuem != TQuem::Dono) {
    __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct dados[2] = {};
    dados[0].effective = dados[0].permitted =
        AQuem == TQuem::NobodyQuePassa ? 1u << CAP_DAC_OVERRIDE : 0u;
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(Nobody, Nobody, Nobody) != 0 || ::setresuid(Nobody, Nobody, Nobody) != 0 ||
        ::syscall(SYS_capset, &cabecalho, dados) != 0 || ::geteuid() != Nobody)
      ::_exit(SemTroca);
  }
  const int soquete = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::memcpy(endereco.sun_path, ASoquete.data(), ASoquete.size());
  if (::connect(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0)
    ::_exit(SemConexao);
  // The tool may refuse before the request is even sent: no SIGPIPE then.
  [[maybe_unused]] const auto escritos = ::send(soquete, "estado\n", 7, MSG_NOSIGNAL);
  std::string resposta;
  char bloco[256];
  for (ssize_t n; (n = ::read(soquete, bloco, sizeof bloco)) > 0;)
    resposta.append(bloco, static_cast<std::size_t>(n));
  ::_exit(resposta.starts_with("ok\n")       ? Atendido
          : resposta.starts_with("negado\n") ? Negado
                                             : SemConexao);
}

int Perguntar(const std::string& ASoquete, TQuem AQuem) {
  const pid_t filho = ::fork();
  if (filho == 0)
    PerguntarComoNobody(ASoquete, AQuem);
  int estado = 0;
  ::waitpid(filho, &estado, 0);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

class CanalDeOutroUsuario : public ::testing::Test {
protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root to act as another user (CI runs as root)";
    FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n");
    ::chmod(FIni.c_str(), 0644);
    FBalanca = std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, FIni,
                                                    std::vector<std::string>{"--ini", FIni});
  }

  TPastaDeTeste FPasta;
  std::string FIni;
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

TEST_F(CanalDeOutroUsuario, NobodyComOProprioClienteERecusadoPelaPasta) {
  // The channel is found from the user alone: nobody's own client looks in
  // nobody's place and finds no tool there. A copy nobody may run, in a
  // folder nobody may read.
  const fs::path cliente = FPasta.Caminho() / "balanca-controle";
  fs::copy_file(BALANCA_CONTROLE_EXECUTAVEL, cliente);
  const Balanca::Testes::TResultado fim =
      Balanca::Testes::Executar({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                 "--clear-groups", cliente.string(), "--ini", FIni, "estado"});
  EXPECT_EQ(fim.Status, 2) << fim.Erros;
  EXPECT_EQ(fim.Saida, "");
  EXPECT_NE(fim.Erros.find("nenhuma balança em execução"), std::string::npos) << fim.Erros;
  // Going straight to the tool's socket, the folder's mode stops nobody.
  EXPECT_EQ(Perguntar(Balanca::Controle::LocalDoControle(FIni).Soquete, TQuem::NobodySemPasse), SemConexao);
  // The same client as the tool's user is answered.
  EXPECT_EQ(Controlar({"--ini", FIni, "estado"}).Status, 0);
}

TEST_F(CanalDeOutroUsuario, QuemPassaPelaPastaERecusadoPelaCredencial) {
  const std::string soquete = Balanca::Controle::LocalDoControle(FIni).Soquete;
  EXPECT_EQ(Perguntar(soquete, TQuem::Dono), Atendido);
  EXPECT_EQ(Perguntar(soquete, TQuem::NobodyQuePassa), Negado);
  EXPECT_TRUE(FBalanca->EsperarNoRegistro("conexão de outro usuário recusada"))
      << FBalanca->Registro();
}

} // namespace
