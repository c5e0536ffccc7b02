// The save against the world around it: another program editing the file
// meanwhile, a save killed halfway, a folder that refuses new files.

#include "ArquivoTexto.h"
#include "EditorIni.h"
#include "Ini.h"
#include "PastaTemporaria.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Balanca;
using namespace TestesSettings;
namespace fs = std::filesystem;

namespace {

constexpr int PrazoGenerosoMs = 60000;

std::string ValorCom(const std::string& AArquivo, std::string_view ASecao,
                     std::string_view AChave) {
  return LerIni(AArquivo, ASecao, AChave);
}

// The port choice written the way the window's save writes it.
TMudancaDeTexto EscolherPorta(std::string AValor) {
  return [AValor](const std::string& AAtual) -> std::optional<std::string> {
    return TextoComValor(AAtual, SecaoConfig, ChavePortaComunicacao, AValor);
  };
}

void Acrescentar(const std::string& AArquivo, const std::string& ABytes) {
  std::ofstream arquivo(AArquivo, std::ios::binary | std::ios::app);
  arquivo << ABytes;
}

// Waits for a child process; its exit status, or -1 when it died otherwise
// or did not end within the generous limit.
int EsperarFilho(pid_t AFilho) {
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(PrazoGenerosoMs);
  int situacao = 0;
  while (::waitpid(AFilho, &situacao, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= prazo) {
      ::kill(AFilho, SIGKILL);
      ::waitpid(AFilho, &situacao, 0);
      return -1;
    }
    ::poll(nullptr, 0, 5);
  }
  return WIFEXITED(situacao) ? WEXITSTATUS(situacao) : -1;
}

// The save's temporary files in APasta: ".balanca.INI." and six letters.
std::vector<std::string> Temporarios(const std::string& APasta) {
  std::vector<std::string> nomes;
  for (const auto& nome : NomesNaPasta(APasta))
    if (nome.starts_with(".balanca.INI.") && nome.size() == 19)
      nomes.push_back(nome);
  return nomes;
}

class GravacaoSeguraTeste : public TTesteComPasta {
protected:
  std::string FArquivo = Caminho("balanca.INI");
};

// Another program changes the file at the worst moment: after the save read
// it and wrote its new text, right before the new text takes its place.
TEST_F(GravacaoSeguraTeste, EdicaoNoMeioDaGravacaoNaoSePerde) {
  const std::string inicial = "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=/dev/ttyUSB0\n";
  const std::string novaLinha = "COM3=/dev/ttyACM0\n";
  struct Caso {
    const char* editor;
    std::function<void(const std::string&)> editar;
    std::string esperado;
  } casos[] = {
      {"appends in place", [&](const std::string& A) { Acrescentar(A, novaLinha); },
       "[CONFIG]\nPortaComunicacao=COM2\n[PORTAS]\nCOM1=/dev/ttyUSB0\n" + novaLinha},
      {"renames a new version over it",
       [&](const std::string& A) {
         EscreverBytes(A + ".novo", inicial + novaLinha);
         fs::rename(A + ".novo", A);
       },
       "[CONFIG]\nPortaComunicacao=COM2\n[PORTAS]\nCOM1=/dev/ttyUSB0\n" + novaLinha},
      {"same size in place, times put back",
       [&](const std::string& A) {
         struct stat antes = Estado(A);
         std::string texto = LerBytes(A);
         texto.replace(texto.find("USB0"), 4, "USB9");
         std::fstream arquivo(A, std::ios::binary | std::ios::in | std::ios::out);
         arquivo.write(texto.data(), static_cast<std::streamsize>(texto.size()));
         arquivo.close();
         const timespec tempos[2] = {antes.st_atim, antes.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, A.c_str(), tempos, 0), 0);
       },
       "[CONFIG]\nPortaComunicacao=COM2\n[PORTAS]\nCOM1=/dev/ttyUSB9\n"},
      {"removes it", [](const std::string& A) { fs::remove(A); },
       "[CONFIG]\nPortaComunicacao=COM2\n"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.editor);
    EscreverBytes(FArquivo, inicial);
    int edicoes = 0;
    MudarArquivoTexto(FArquivo, EscolherPorta("COM2"), [&] {
      if (edicoes++ == 0)
        caso.editar(FArquivo);
    });
    EXPECT_EQ(LerBytes(FArquivo), caso.esperado);
    EXPECT_EQ(edicoes, 2) << "the change was not made again on the edited text";
    EXPECT_TRUE(Temporarios(FPasta.Caminho()).empty());
  }
}

TEST_F(GravacaoSeguraTeste, EditorQueNuncaParaEsgotaAsTentativas) {
  EscreverBytes(FArquivo, "[CONFIG]\nPortaComunicacao=COM1\n");
  int edicoes = 0;
  try {
    MudarArquivoTexto(FArquivo, EscolherPorta("COM2"),
                      [&] { Acrescentar(FArquivo, "; edit " + std::to_string(++edicoes) + "\n"); });
    ADD_FAILURE() << "the save went through a file that never held still";
  } catch (const std::system_error& erro) {
    EXPECT_EQ(erro.code().value(), EAGAIN);
  }
  EXPECT_EQ(edicoes, TentativasDeMudanca);
  EXPECT_EQ(ValorCom(FArquivo, SecaoConfig, ChavePortaComunicacao), "COM1");
  EXPECT_NE(LerBytes(FArquivo).find("; edit 10\n"), std::string::npos);
  EXPECT_TRUE(Temporarios(FPasta.Caminho()).empty());
}

// A second process edits the file in a loop while this one saves again and
// again: every edit of both ends up in the file.
TEST_F(GravacaoSeguraTeste, OutroProcessoEditandoEmLaco) {
  constexpr int EdicoesDoOutro = 150;
  constexpr int GravacoesNossas = 50;
  EscreverBytes(FArquivo, "; shared\n[CONFIG]\nPortaComunicacao=COM1\n");
  const pid_t outro = ::fork();
  ASSERT_GE(outro, 0);
  if (outro == 0) {
    try {
      for (int i = 1; i <= EdicoesDoOutro; ++i)
        GravarIni(FArquivo, "OUTRO", "Chave" + std::to_string(i), std::to_string(i));
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  for (int i = 0; i < GravacoesNossas; ++i)
    GravarIni(FArquivo, SecaoConfig, ChavePortaComunicacao, "COM" + std::to_string(i % 10 + 1));
  ASSERT_EQ(EsperarFilho(outro), 0);
  EXPECT_EQ(ValorCom(FArquivo, SecaoConfig, ChavePortaComunicacao), "COM10");
  int perdidas = 0;
  for (int i = 1; i <= EdicoesDoOutro; ++i)
    perdidas += ValorCom(FArquivo, "OUTRO", "Chave" + std::to_string(i)) != std::to_string(i);
  EXPECT_EQ(perdidas, 0);
  EXPECT_EQ(LerBytes(FArquivo).rfind("; shared\n[CONFIG]\n", 0), 0u);
  EXPECT_TRUE(Temporarios(FPasta.Caminho()).empty());
}

// A save killed between its temporary file and the rename leaves that file
// behind; the next save removes it, but never one that a live save holds,
// nor anything that only looks like one.
TEST_F(GravacaoSeguraTeste, TemporarioDeGravacaoMortaRemovido) {
  EscreverBytes(FArquivo, "[CONFIG]\nPortaComunicacao=COM1\n" + Lixo(2u * 1024 * 1024, 9));
  const pid_t morta = ::fork();
  ASSERT_GE(morta, 0);
  if (morta == 0) {
    MudarArquivoTexto(FArquivo, EscolherPorta("COM5"), [] { ::raise(SIGKILL); });
    ::_exit(0);
  }
  EXPECT_EQ(EsperarFilho(morta), -1);
  const auto deixados = Temporarios(FPasta.Caminho());
  ASSERT_EQ(deixados.size(), 1u);

  // A live save's temporary file: held with its lock by another process.
  const std::string vivo = Caminho(".balanca.INI.Vivo12");
  EscreverBytes(vivo, "being written");
  int pronto[2], fim[2];
  ASSERT_EQ(::pipe(pronto), 0);
  ASSERT_EQ(::pipe(fim), 0);
  const pid_t dono = ::fork();
  ASSERT_GE(dono, 0);
  if (dono == 0) {
    const int fd = ::open(vivo.c_str(), O_RDONLY | O_CLOEXEC);
    char c = 'S';
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(pronto[1], &c, 1) != 1)
      ::_exit(1);
    ::close(fim[1]);
    while (::read(fim[0], &c, 1) != 0) { // until the parent closes its end
    }
    ::_exit(0);
  }
  ::close(pronto[1]);
  ::close(fim[0]);
  pollfd espera{pronto[0], POLLIN, 0};
  char sinal = 0;
  ASSERT_EQ(::poll(&espera, 1, PrazoGenerosoMs), 1);
  ASSERT_EQ(::read(pronto[0], &sinal, 1), 1);
  ::close(pronto[0]);
  const std::vector<std::string> parecidos = {".balanca.INI.bak", ".balanca.INI.12345",
                                              ".balanca.INI.1234567", ".outro.INI.abcdef",
                                              "balanca.INI.abcdef"};
  for (const auto& nome : parecidos)
    EscreverBytes(Caminho(nome), "mine");
  fs::create_directory(Caminho(".balanca.INI.Pasta1"));

  GravarIni(FArquivo, SecaoConfig, ChavePortaComunicacao, "COM2");
  EXPECT_EQ(ValorCom(FArquivo, SecaoConfig, ChavePortaComunicacao), "COM2");
  EXPECT_FALSE(fs::exists(Caminho(deixados.front()))) << "the dead save's file stayed";
  EXPECT_EQ(LerBytes(vivo), "being written");
  for (const auto& nome : parecidos)
    EXPECT_EQ(LerBytes(Caminho(nome)), "mine") << nome;
  EXPECT_TRUE(fs::is_directory(Caminho(".balanca.INI.Pasta1")));

  ::close(fim[1]);
  ASSERT_EQ(EsperarFilho(dono), 0);
  GravarIni(FArquivo, SecaoConfig, ChavePortaComunicacao, "COM3");
  EXPECT_FALSE(fs::exists(vivo)) << "left behind once its holder had gone";
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()).size(), parecidos.size() + 2);
}

} // namespace
