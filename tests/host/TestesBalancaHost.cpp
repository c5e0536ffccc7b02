// balanca-host as a user runs it: a real process around real host programs
// on real pseudo-terminals, compared with the same programs without it.

#include "ParVirtual.h"
#include "PastaDeTeste.h"
#include "Processo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Balanca::Testes;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// What linhas_cruas prints on a port wired to a powered scale: DSR, CTS and
// CD (0x160) always up; DTR (0x002) and RTS (0x004) up on open, then as
// set; a bad address refused; no line ever changed.
const char* const LinhasDeUmaPortaLigada = "TIOCMGET 0 0x166\n"
                                           "TIOCMBIC 0\n"
                                           "TIOCMGET 0 0x160\n"
                                           "TIOCMBIS 0\n"
                                           "TIOCMGET 0 0x162\n"
                                           "TIOCMSET 0\n"
                                           "TIOCMGET 0 0x164\n"
                                           "TIOCMGET(NULL) -1 14\n"
                                           "TIOCGICOUNT 0 0 0 0 0\n";

// Says which signal reached it through its exit status (100 + N), once it
// has touched the file named by its argument.
const char* const ProgramaQueDizOSinal = R"(
import signal, sys, time, pathlib
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
    signal.signal(s, lambda n, _: sys.exit(100 + n))
pathlib.Path(sys.argv[1]).touch()
while True:
    time.sleep(0.05)
)";

std::vector<std::string> SobOLancador(std::vector<std::string> AComando) {
  AComando.insert(AComando.begin(), {BALANCA_HOST, "--"});
  return AComando;
}

// Its output and standard error, in one text.
TResultado ExecutarComErros(const std::vector<std::string>& AComando) {
  std::vector<std::string> comando{"sh", "-c", "exec \"$@\" 2>&1", "sh"};
  comando.insert(comando.end(), AComando.begin(), AComando.end());
  return Executar(comando);
}

class TLancador : public ::testing::Test {
protected:
  TParBloqueante FPar;
};

TEST_F(TLancador, ChamadasCruasNumPseudoterminalTemLinhasDeModem) {
  for (const std::string& dispositivo : {FPar.CaminhoDoDispositivo(), std::string("/dev/ptmx")}) {
    const TResultado resultado = Executar(SobOLancador({LINHAS_CRUAS, dispositivo}));
    EXPECT_EQ(resultado.Status, 0) << dispositivo;
    EXPECT_EQ(resultado.Saida, LinhasDeUmaPortaLigada) << dispositivo;
  }
}

// Without the launcher the kernel refuses every one of these calls; on
// what is not a pseudo-terminal it gives its own answer under it too.
TEST_F(TLancador, OKernelRespondeSemOLancadorEForaDosPseudoterminais) {
  const TResultado semLancador = Executar({LINHAS_CRUAS, FPar.CaminhoDoDispositivo()});
  EXPECT_NE(semLancador.Saida.find("TIOCMGET -1 25\n"), std::string::npos) << semLancador.Saida;
  EXPECT_EQ(semLancador.Saida.find(" 0\n"), std::string::npos) << semLancador.Saida;

  for (const char* dispositivo : {"/dev/null", "/dev/zero"}) {
    const TResultado proprio = Executar({LINHAS_CRUAS, dispositivo});
    ASSERT_FALSE(proprio.Saida.empty());
    EXPECT_EQ(Executar(SobOLancador({LINHAS_CRUAS, dispositivo})).Saida, proprio.Saida)
        << dispositivo;
  }
}

// One open port shared by a thread and a child (fork), a port the child
// opens anew, and a program the child executes: each has its lines, and
// each one's bytes reach the other end.
TEST_F(TLancador, ThreadEProcessoFilhoUsamAPorta) {
  const TResultado resultado =
      Executar(SobOLancador({HOST_RAMIFICADO, FPar.CaminhoDoDispositivo(), LINHAS_CRUAS}));
  EXPECT_EQ(resultado.Status, 0);
  EXPECT_EQ(resultado.Saida, std::string("thread 0x164\n"
                                         "filho 0x164\n"
                                         "filho, porta nova 0x166\n") +
                                 LinhasDeUmaPortaLigada + "pai 0x164\n");
  EXPECT_EQ(FPar.LerAte(2), "TF");
}

std::string Repetido(const std::string& ALinha, int AVezes) {
  std::string texto;
  for (int i = 0; i < AVezes; ++i)
    texto += ALinha;
  return texto;
}

// The waiting threads hold up nobody, and each wait ends as on a serial
// port: EIO when the port closes, EINTR when a signal comes; one waiter or
// many on the same port.
TEST_F(TLancador, EsperaPorMudancaNasLinhasTerminaAoFecharOuComSinal) {
  struct TCaso {
    std::string Modo;
    int Threads;
    std::string Fim;
  };
  const std::vector<TCaso> casos{{"fechar", 1, "TIOCMIWAIT -1 5\n"},
                                 {"sinal", 1, "TIOCMIWAIT -1 4\n"},
                                 {"fechar", 300, "TIOCMIWAIT -1 5\n"},
                                 {"sinal", 300, "TIOCMIWAIT -1 4\n"}};
  for (const auto& [modo, threads, fim] : casos) {
    TProcesso host(SobOLancador({ESPERA_LINHAS, FPar.CaminhoDoDispositivo(), modo,
                                 std::to_string(threads)}),
                   {}, true);
    const TResultado resultado = host.Aguardar(60s);
    EXPECT_EQ(resultado.Status, 0) << modo << " " << threads;
    EXPECT_EQ(resultado.Saida, "TIOCMGET 0 0x166\n" + Repetido(fim, threads))
        << modo << " " << threads;
  }
}

// Runs AComando under a shell whose AUlimit ("ulimit -n 64") limits the
// launcher and the program alike; output and errors in one text.
TResultado ComLimite(const std::string& AUlimit, const std::vector<std::string>& AComando) {
  std::vector<std::string> comando{"sh", "-c", AUlimit + " && exec \"$@\" 2>&1", "sh"};
  comando.insert(comando.end(), AComando.begin(), AComando.end());
  return Executar(comando);
}

std::size_t Ocorrencias(const std::string& ATexto, const std::string& AParte) {
  std::size_t vezes = 0;
  for (auto pos = ATexto.find(AParte); pos != std::string::npos;
       pos = ATexto.find(AParte, pos + 1))
    ++vezes;
  return vezes;
}

const char* const AvisoDePortaSemAcompanhamento = "não foi possível acompanhar mais uma porta";

// A host that opens the port until its descriptors run out, with a call on
// each: the supervisor, which spends one descriptor per open port, runs out
// first when the hard limit binds it too. It never crashes: the calls it
// cannot keep go to the kernel (ENOTTY, as without it), it says so once,
// and it answers again once the ports are closed. Under a soft limit alone
// it raises its own and answers every call.
TEST_F(TLancador, SemDescritoresParaAcompanharAPortaNaoCai) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime reads /proc and opens files of its own while it
  // checks the launcher: with no descriptor to spare, or no /proc, it fails
  // itself. The plain build runs this test.
  GTEST_SKIP() << "não roda sob os sanitizadores";
#endif
  struct TCaso {
    std::string Limite;
    bool Aviso;
  };
  for (const auto& [limite, aviso] :
       {TCaso{"ulimit -n 64", true}, TCaso{"ulimit -S -n 64", false}}) {
    const TResultado resultado =
        ComLimite(limite, SobOLancador({MUITAS_PORTAS, FPar.CaminhoDoDispositivo(), "200"}));
    EXPECT_EQ(resultado.Status, 0) << limite << "\n" << resultado.Saida;
    EXPECT_NE(resultado.Saida.find("outras 0\n"), std::string::npos) << resultado.Saida;
    EXPECT_NE(resultado.Saida.find("depois 0x166\n"), std::string::npos) << resultado.Saida;
    EXPECT_EQ(Ocorrencias(resultado.Saida, AvisoDePortaSemAcompanhamento), aviso ? 1u : 0u)
        << resultado.Saida;
    EXPECT_EQ(resultado.Saida.find("recusadas 0\n") == std::string::npos, aviso)
        << resultado.Saida;
  }
}

// A value that runs into a page the caller cannot write is not stored at
// all, as the kernel stores it, and the call fails with EFAULT.
TEST_F(TLancador, ValorNaBordaDaPaginaEEscritoInteiroOuNada) {
  const TResultado resultado =
      Executar(SobOLancador({LINHAS_NA_BORDA, FPar.CaminhoDoDispositivo()}));
  EXPECT_EQ(resultado.Status, 0);
  EXPECT_EQ(resultado.Saida, "TIOCMGET ambas-graváveis 0\n"
                             "TIOCGICOUNT ambas-graváveis 0\n"
                             "TIOCMGET segunda-sem-acesso -1 14 intacta\n"
                             "TIOCGICOUNT segunda-sem-acesso -1 14 intacta\n"
                             "TIOCMGET segunda-só-leitura -1 14 intacta\n"
                             "TIOCGICOUNT segunda-só-leitura -1 14 intacta\n"
                             "TIOCMGET primeira-só-leitura -1 14 intacta\n"
                             "TIOCGICOUNT primeira-só-leitura -1 14 intacta\n");
}

// A host that has made itself not dumpable keeps its descriptors from a
// supervisor without root: its calls go to the kernel, which refuses them,
// and the launcher says why, once. Run as nobody when the tests run as root,
// from copies in a folder open to all: the build may sit in one nobody
// cannot enter (a clone in root's home, mode 0700).
TEST_F(TLancador, ProgramaInalcancavelEAvisado) {
  const TPastaTemporaria pasta("balanca-nao-copiavel");
  const fs::path lancador = fs::path(pasta.Caminho()) / "balanca-host";
  const fs::path programa = fs::path(pasta.Caminho()) / "nao_copiavel";
  fs::copy_file(BALANCA_HOST, lancador);
  fs::copy_file(NAO_COPIAVEL, programa);
  fs::permissions(pasta.Caminho(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  std::vector<std::string> comando{lancador.string(), "--", programa.string()};
  if (getuid() == 0)
    comando.insert(comando.begin(),
                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  const TResultado resultado = ExecutarComErros(comando);
  EXPECT_EQ(resultado.Status, 0) << resultado.Saida;
  EXPECT_EQ(Ocorrencias(resultado.Saida, "TIOCMGET -1 25\n"), 2u) << resultado.Saida;
  EXPECT_EQ(Ocorrencias(resultado.Saida, "balanca-host: sem acesso aos descritores do programa"),
            1u)
      << resultado.Saida;
}

// Without /proc, a thread other than the main one is still reached (a
// pidfd for the thread itself, Linux 6.9 on). Root only: it takes a mount
// namespace of its own with an empty folder over /proc.
TEST_F(TLancador, ThreadAlcancadaSemProc) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime reads /proc and opens files of its own while it
  // checks the launcher: with no descriptor to spare, or no /proc, it fails
  // itself. The plain build runs this test.
  GTEST_SKIP() << "não roda sob os sanitizadores";
#endif
  if (getuid() != 0)
    GTEST_SKIP() << "montar sobre /proc exige root";
  const std::vector<std::string> semProc{"unshare", "-m", "sh", "-c",
                                         "mount -t tmpfs nenhum /proc && exec \"$@\"", "sh"};
  const TResultado sondagem =
      Executar({"unshare", "-m", "sh", "-c", "mount -t tmpfs nenhum /proc && ls /proc"});
  if (sondagem.Status != 0)
    GTEST_SKIP() << "sem um espaço de montagem próprio aqui";
  struct utsname sistema {};
  uname(&sistema);
  int maior = 0, menor = 0;
  std::sscanf(sistema.release, "%d.%d", &maior, &menor);
  if (maior < 6 || (maior == 6 && menor < 9))
    GTEST_SKIP() << "o kernel " << sistema.release << " alcança uma thread só pelo /proc";
  std::vector<std::string> comando = semProc;
  for (const std::string& parte :
       SobOLancador({HOST_RAMIFICADO, FPar.CaminhoDoDispositivo(), LINHAS_CRUAS}))
    comando.push_back(parte);
  const TResultado resultado = Executar(comando);
  EXPECT_EQ(resultado.Status, 0);
  EXPECT_EQ(resultado.Saida, std::string("thread 0x164\n"
                                         "filho 0x164\n"
                                         "filho, porta nova 0x166\n") +
                                 LinhasDeUmaPortaLigada + "pai 0x164\n");
}

// The filter's other branch: a 32-bit program calls ioctl by another
// number (54) on the same kernel.
TEST_F(TLancador, ChamadorDe32Bits) {
  const std::string programa = LINHAS_CRUAS_32;
  if (programa.empty())
    GTEST_SKIP() << "sem compilador de 32 bits (gcc-multilib) nesta construção";
  if (Executar({programa, "/dev/null"}).Saida.empty())
    GTEST_SKIP() << "este kernel não executa programas de 32 bits";
  const TResultado semLancador = Executar({programa, FPar.CaminhoDoDispositivo()});
  EXPECT_NE(semLancador.Saida.find("TIOCMGET -1 25\n"), std::string::npos) << semLancador.Saida;
  const TResultado resultado = Executar(SobOLancador({programa, FPar.CaminhoDoDispositivo()}));
  EXPECT_EQ(resultado.Status, 0);
  EXPECT_EQ(resultado.Saida, LinhasDeUmaPortaLigada);
}

struct TCasoDeSaida {
  const char* Nome;
  std::vector<std::string> Comando;
  int Status;
  std::string Mensagem; // a part of what it prints, or empty
};

void PrintTo(const TCasoDeSaida& ACaso, std::ostream* ASaida) {
  *ASaida << ACaso.Nome;
}

class TSaidaDoLancador : public ::testing::TestWithParam<TCasoDeSaida> {};

TEST_P(TSaidaDoLancador, TerminaComoOProgramaOuDizPorQue) {
  const TResultado resultado = ExecutarComErros(GetParam().Comando);
  EXPECT_EQ(resultado.Status, GetParam().Status) << resultado.Saida;
  EXPECT_NE(resultado.Saida.find(GetParam().Mensagem), std::string::npos) << resultado.Saida;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TSaidaDoLancador,
    ::testing::Values(TCasoDeSaida{"Status", SobOLancador({"sh", "-c", "exit 7"}), 7, ""},
                      TCasoDeSaida{"MortoPorSinal", SobOLancador({"sh", "-c", "kill -KILL $$"}),
                                   128 + SIGKILL, ""},
                      TCasoDeSaida{"EntradaESaidaPassam",
                                   {"sh", "-c", "echo ida e volta | \"$0\" cat", BALANCA_HOST},
                                   0,
                                   "ida e volta"},
                      TCasoDeSaida{"NaoEncontrado", SobOLancador({"nao-existe-este-programa"}), 127,
                                   "nao-existe-este-programa: programa não encontrado"},
                      TCasoDeSaida{"NaoExecutavel", SobOLancador({"/dev/null"}), 126,
                                   "/dev/null: "},
                      TCasoDeSaida{"FiltroRecusado", SobOLancador({BALANCA_HOST, "--", "true"}),
                                   126, "o kernel recusou o filtro seccomp"},
                      TCasoDeSaida{"SemPrograma", {BALANCA_HOST}, 2, "falta o PROGRAMA"},
                      TCasoDeSaida{"Ajuda", {BALANCA_HOST, "--help"}, 0, "TIOCMGET"},
                      TCasoDeSaida{"AjudaListaAsSaidas",
                                   {BALANCA_HOST, "--help"},
                                   0,
                                   "  127             PROGRAMA não foi encontrado\n"},
                      TCasoDeSaida{"AjudaFalaDoSetuid", {BALANCA_HOST, "--help"}, 0,
                                   "Programas setuid e setgid rodam sem o seu privilégio"},
                      TCasoDeSaida{"Versao", {BALANCA_HOST, "--version"}, 0, "balanca-host "},
                      TCasoDeSaida{"ProgramaDepoisDoSeparador", SobOLancador({"--version"}), 127,
                                   "--version: programa não encontrado"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Nome); });

// The launcher and the program share the terminal's foreground process
// group: a Ctrl+C typed there reaches the program.
TEST_F(TLancador, CtrlCNoTerminalChegaAoPrograma) {
  const fs::path pronto = fs::temp_directory_path() / ("ctrl-c-pronto-" + std::to_string(getpid()));
  fs::remove(pronto);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A session of its own whose controlling terminal is the pair's device.
    setsid();
    const int terminal = open(FPar.CaminhoDoDispositivo().c_str(), O_RDWR);
    dup2(terminal, 0);
    dup2(terminal, 1);
    dup2(terminal, 2);
    execl(BALANCA_HOST, BALANCA_HOST, "--", "/usr/bin/python3", "-c", ProgramaQueDizOSinal,
          pronto.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool ficouPronto = EsperarAte([&] { return fs::exists(pronto); }, 30s);
  if (ficouPronto) {
    EXPECT_TRUE(FPar.Escrever("\x03")); // the terminal's intr character
  }
  int estado = 0;
  const bool terminou = EsperarAte([&] { return waitpid(pid, &estado, WNOHANG) == pid; }, 30s);
  if (!terminou) {
    kill(pid, SIGKILL);
    waitpid(pid, &estado, 0);
  }
  fs::remove(pronto);
  ASSERT_TRUE(ficouPronto);
  ASSERT_TRUE(terminou);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 100 + SIGINT);
}

class TSinalAoLancador : public ::testing::TestWithParam<int> {};

TEST_P(TSinalAoLancador, ChegaAoPrograma) {
  const fs::path pronto =
      fs::temp_directory_path() / ("lancador-pronto-" + std::to_string(getpid()));
  fs::remove(pronto);
  TProcesso lancador(
      SobOLancador({"/usr/bin/python3", "-c", ProgramaQueDizOSinal, pronto.string()}), {});
  ASSERT_TRUE(EsperarAte([&] { return fs::exists(pronto); }, 30s));
  lancador.Sinalizar(GetParam());
  const std::optional<int> estado = lancador.EsperarFim(30s);
  fs::remove(pronto);
  ASSERT_TRUE(estado.has_value());
  ASSERT_TRUE(WIFEXITED(*estado));
  EXPECT_EQ(WEXITSTATUS(*estado), 100 + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sinais, TSinalAoLancador,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& AInfo) { return std::string(sigabbrev_np(AInfo.param)); });

// Left running by the program in a session of its own, as a daemon or
// Wine's server is: writes its pid to the file named by its second argument
// once ready, and the signal that reaches it to the first. Ends by itself
// after a minute or so.
const char* const DescendenteQueDizOSinal = R"(
import os, signal, sys, time, pathlib
def escrever(nome, texto):
    pathlib.Path(nome + ".novo").write_text(texto)
    os.rename(nome + ".novo", nome)
def ao_receber(n, _):
    escrever(sys.argv[1], str(n))
    sys.exit(0)
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
    signal.signal(s, ao_receber)
escrever(sys.argv[2], str(os.getpid()))
# Short sleeps: a signal caught just before a sleep begins is handled only
# when it ends.
for _ in range(1200):
    time.sleep(0.05)
)";

std::string LerTexto(const fs::path& AArquivo) {
  std::ifstream arquivo(AArquivo);
  std::string texto;
  std::getline(arquivo, texto);
  return texto;
}

std::string LerTudo(const fs::path& AArquivo) {
  std::ifstream arquivo(AArquivo);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

// The processes whose parent is APid, as the kernel lists them.
std::vector<std::string> FilhosDe(pid_t APid) {
  const std::string pid = std::to_string(APid);
  std::ifstream lista("/proc/" + pid + "/task/" + pid + "/children");
  std::vector<std::string> filhos;
  for (std::string filho; lista >> filho;)
    filhos.push_back(filho);
  return filhos;
}

class TSinalDepoisDoPrograma : public ::testing::TestWithParam<int> {};

// The program has ended, and what it left keeps the launcher waiting: a
// signal to the launcher reaches what was left, and the launcher ends at
// once with the program's status.
TEST_P(TSinalDepoisDoPrograma, ChegaAosQueRestamEOLancadorTermina) {
  const fs::path pasta =
      fs::temp_directory_path() / ("restam-" + std::to_string(getpid()) + "-" +
                                   std::to_string(GetParam()));
  fs::remove_all(pasta);
  fs::create_directories(pasta);
  const fs::path recebido = pasta / "sinal", pronto = pasta / "pid";
  TProcesso lancador(SobOLancador({"sh", "-c",
                                   "setsid /usr/bin/python3 -c \"$0\" \"$1\" \"$2\" "
                                   "</dev/null >/dev/null 2>&1 & exit 3",
                                   DescendenteQueDizOSinal, recebido.string(), pronto.string()}),
                     {});
  // The program has ended once what it left is the launcher's only child.
  std::string restante;
  const bool sozinho = EsperarAte(
      [&] {
        restante = fs::exists(pronto) ? LerTexto(pronto) : "";
        return !restante.empty() && FilhosDe(lancador.Pid()) == std::vector{restante};
      },
      30s);
  std::optional<int> estado;
  if (sozinho) {
    lancador.Sinalizar(GetParam());
    estado = lancador.EsperarFim(30s);
    EsperarAte([&] { return fs::exists(recebido); }, 30s);
  }
  const std::string sinal = LerTexto(recebido);
  std::string situacao;
  if (!restante.empty()) {
    situacao = LerTudo("/proc/" + restante + "/status");
    kill(std::stoi(restante), SIGKILL);
  }
  fs::remove_all(pasta);
  ASSERT_TRUE(sozinho);
  ASSERT_TRUE(estado.has_value()) << "o lançador não terminou";
  ASSERT_TRUE(WIFEXITED(*estado));
  EXPECT_EQ(WEXITSTATUS(*estado), 3);
  EXPECT_EQ(sinal, std::to_string(GetParam())) << situacao;
}

INSTANTIATE_TEST_SUITE_P(Sinais, TSinalDepoisDoPrograma,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& AInfo) { return std::string(sigabbrev_np(AInfo.param)); });

} // namespace
