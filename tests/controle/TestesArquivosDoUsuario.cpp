// The files a user names to the tool (a scenario, --log, --log-json), as
// the real programs open them: nothing a user can name freezes the scale,
// and no other user can make it read or write a file through a link of
// theirs in a shared folder.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::EsperarAte;
using Balanca::Testes::TResultado;

namespace {

const std::string Etx = "\x03";
constexpr uid_t Ninguem = 65534;
const std::string LigacaoAlheia = "Symbolic link in a shared sticky folder owned by another user";

// A descriptor closed at the end of the test.
struct TFd {
  int Fd = -1;
  explicit TFd(int AFd) : Fd(AFd) {}
  ~TFd() {
    if (Fd >= 0)
      ::close(Fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

// A sticky folder anyone may write, as /tmp, with a link in it that
// AProprietario owns, leading to AAlvo.
std::string LigacaoEmPastaCompartilhada(const fs::path& APasta, const std::string& ANome,
                                        const fs::path& AAlvo, uid_t AProprietario) {
  fs::create_directories(APasta);
  EXPECT_EQ(::chmod(APasta.c_str(), 01777), 0);
  const fs::path ligacao = APasta / ANome;
  fs::create_symlink(AAlvo, ligacao);
  EXPECT_EQ(::lchown(ligacao.c_str(), AProprietario, AProprietario), 0);
  return ligacao.string();
}

class ArquivosDoUsuario : public TBalancaNoPar {
protected:
  ArquivosDoUsuario() : TBalancaNoPar({}, "arquivos_do_usuario") {}

  std::string Pedir() {
    EXPECT_TRUE(FHost.Escrever("\x05"));
    return FHost.LerAte([](const std::string& ALido) { return ALido.ends_with(Etx); }, 10s);
  }
};

TEST_F(ArquivosDoUsuario, SoUmArquivoComumETocadoEABalancaSegueRespondendo) {
  const fs::path fifo = FPasta.Caminho() / "cenario.fifo";
  const fs::path fifoComEscritor = FPasta.Caminho() / "escrito.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(fifoComEscritor.c_str(), 0600), 0);
  // Held open for reading and writing: a writer is there, and what it
  // wrote waits to be read.
  const TFd escritor(::open(fifoComEscritor.c_str(), O_RDWR | O_NONBLOCK));
  ASSERT_GE(escritor.Fd, 0);
  ASSERT_EQ(::write(escritor.Fd, "0 peso 3\n", 9), 9);
  // A regular file past 4 MiB, and one of a whole GiB that holds nothing.
  const fs::path grande = FPasta.Caminho() / "grande.txt";
  GravarBytes(grande.string(), std::string(4 * 1024 * 1024 + 1, '#'));
  const fs::path enorme = FPasta.Caminho() / "enorme.txt";
  GravarBytes(enorme.string(), "");
  fs::resize_file(enorme, 1ULL << 30);
  struct Caso {
    std::string caminho, motivo;
  } casos[] = {
      {grande.string(), "grande demais (no máximo 4 MiB)"},
      {enorme.string(), "grande demais (no máximo 4 MiB)"},
      {fifo.string(), "Not a regular file"},            // no writer: open() would wait
      {fifoComEscritor.string(), "Not a regular file"}, // a writer: read() would wait for more
      {FPasta.Caminho().string(), ""},     // the system's words, in the user's language
      {"/dev/kmsg", "Not a regular file"}, // whose reads wait for the kernel's next message
      {"/dev/zero", "Not a regular file"},
  };
  for (const Caso& caso : casos) {
    struct stat estado;
    if (caso.caminho.starts_with("/dev/") && ::stat(caso.caminho.c_str(), &estado) != 0)
      continue; // a machine without that device
    const TResultado fim = FBalanca->Controlar({"cenario", caso.caminho});
    EXPECT_EQ(fim.Status, 1) << caso.caminho << ": " << fim.Erros;
    EXPECT_NE(
        fim.Erros.find("cenário recusado, nada foi tocado: " + caso.caminho + ": " + caso.motivo),
        std::string::npos)
        << fim.Erros;
    EXPECT_EQ(Pedir(), Quadro("01000")) << "right after " << caso.caminho;
  }
  EXPECT_EQ(FBalanca->Estado("cenario"), "");
  // Nothing is left holding the tool: it ends as asked.
  FBalanca->Processo().Sinalizar(SIGTERM);
  const std::optional<int> status = FBalanca->Processo().EsperarFim(60s);
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the tool";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// The kernel's fs.protected_symlinks may be on or off: the refusal's own
// words show that the tool's rule refused it, not the kernel.
TEST_F(ArquivosDoUsuario, CenarioPorLigacaoDeOutroUsuarioEmPastaCompartilhadaERecusado) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a link to another user";
  const fs::path segredo = FPasta.Caminho() / "segredo.txt";
  GravarBytes(segredo.string(), "raiz:segredo-da-primeira-linha:0:0\n0 peso 9\n");
  const fs::path valido = FPasta.Caminho() / "valido.txt";
  GravarBytes(valido.string(), "0 peso 4\n");
  const fs::path compartilhada = FPasta.Caminho() / "compartilhada";
  const std::string alheia = LigacaoEmPastaCompartilhada(compartilhada, "alheia", segredo, Ninguem);
  const std::string alheiaAoValido =
      LigacaoEmPastaCompartilhada(compartilhada, "alheia-valida", valido, Ninguem);
  const std::string propria = LigacaoEmPastaCompartilhada(compartilhada, "propria", valido, 0);

  for (const std::string& ligacao : {alheia, alheiaAoValido}) {
    const TResultado fim = FBalanca->Controlar({"cenario", ligacao});
    EXPECT_EQ(fim.Status, 1) << ligacao;
    EXPECT_NE(fim.Erros.find(ligacao + ": " + LigacaoAlheia), std::string::npos) << fim.Erros;
    EXPECT_EQ(fim.Erros.find("segredo-da"), std::string::npos) << fim.Erros;
  }
  EXPECT_EQ(FBalanca->Registro().find("segredo-da"), std::string::npos) << FBalanca->Registro();
  EXPECT_EQ(Pedir(), Quadro("01000"));
  // The user's own link there is followed.
  const TResultado propriaFim = FBalanca->Controlar({"cenario", propria});
  EXPECT_EQ(propriaFim.Status, 0) << propriaFim.Erros;
  EXPECT_EQ(Pedir(), Quadro("04000"));
}

// The tool started by hand with one more option, as a user would; its end
// within the test's limit.
TResultado Iniciar(const TPastaDeTeste& APasta, const std::vector<std::string>& AOpcoes) {
  UsarRuntime(APasta.Runtime());
  const std::string ini = (APasta.Caminho() / "balanca-virtual.INI").string();
  std::vector<std::string> comando{BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini", ini};
  comando.insert(comando.end(), AOpcoes.begin(), AOpcoes.end());
  return Balanca::Testes::Executar(comando, {"LC_ALL=pt_BR.UTF-8"});
}

TEST(RegistroDoUsuario, LigacaoDeOutroUsuarioEmPastaCompartilhadaERecusada) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a link to another user";
  TPastaDeTeste pasta("registro_por_ligacao");
  const fs::path deRoot = pasta.Caminho() / "de-root.log";
  const std::string original = "linha de root\n";
  GravarBytes(deRoot.string(), original);
  const fs::path ausente = pasta.Caminho() / "ausente.log";
  const fs::path compartilhada = pasta.Caminho() / "compartilhada";
  const std::string alheia = LigacaoEmPastaCompartilhada(compartilhada, "alheia", deRoot, Ninguem);
  const std::string pendente =
      LigacaoEmPastaCompartilhada(compartilhada, "pendente", ausente, Ninguem);
  for (const std::string opcao : {"--log", "--log-json"})
    for (const std::string& ligacao : {alheia, pendente}) {
      SCOPED_TRACE(opcao + " " + ligacao);
      const TResultado fim = Iniciar(pasta, {opcao, ligacao});
      EXPECT_EQ(fim.Status, 2) << fim.Erros;
      EXPECT_NE(
          fim.Erros.find("não foi possível abrir o registro " + ligacao + ": " + LigacaoAlheia),
          std::string::npos)
          << fim.Erros;
    }
  EXPECT_EQ(LerBytes(deRoot), original);
  EXPECT_FALSE(fs::exists(ausente));
}

TEST(RegistroDoUsuario, FifoSemLeitorRecusadoNaHoraComLeitorRecebeAsLinhas) {
  TPastaDeTeste pasta("registro_fifo");
  const fs::path fifo = pasta.Caminho() / "registro.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string opcao : {"--log", "--log-json"}) {
    SCOPED_TRACE(opcao);
    const TResultado fim = Iniciar(pasta, {opcao, fifo.string()});
    EXPECT_EQ(fim.Status, 2) << fim.Erros;
    EXPECT_NE(fim.Erros.find(fifo.string() + ": um FIFO sem leitor"), std::string::npos)
        << fim.Erros;
  }

  // With its reader there first, a FIFO is a log like any other.
  const TFd leitor(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_GE(leitor.Fd, 0);
  UsarRuntime(pasta.Runtime());
  Balanca::Testes::TProcesso balanca({BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini",
                                      (pasta.Caminho() / "balanca-virtual.INI").string(),
                                      "--log-json", fifo.string()},
                                     {"LC_ALL=pt_BR.UTF-8"});
  std::string lido;
  EXPECT_TRUE(EsperarAte(
      [&] {
        char bloco[4096];
        const ssize_t n = ::read(leitor.Fd, bloco, sizeof bloco);
        if (n > 0)
          lido.append(bloco, static_cast<std::size_t>(n));
        return lido.find("início: configuração") != std::string::npos;
      },
      60s))
      << lido;
  EXPECT_TRUE(lido.starts_with("{\"momento\":")) << lido;
  balanca.Sinalizar(SIGTERM);
  const std::optional<int> status = balanca.EsperarFim(60s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
