/*
 * Reads, writes and lists files for the tests directly through the standard library and POSIX, and
 * records a test failure when an access goes wrong. The involved part is ComoUsuarioComum. For
 * root it forks: the child gives up its identity in ExecutarNoFilho, runs the step and sends the
 * resulting string through a pipe, while the parent turns the exit status into a result, a skip or
 * a failure. For other users both callbacks run in the calling process.
 */
#include "PastaTemporaria.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace TestesSettings {

std::string TTesteComPasta::Caminho(std::string_view ANome) const {
  return FPasta.Caminho() + "/" + std::string(ANome);
}

std::string LerBytes(const std::string& APath) {
  std::ifstream arquivo(APath, std::ios::binary);
  // Records the failure and goes on, so the caller then gets an empty string.
  EXPECT_TRUE(arquivo) << "cannot read " << APath;
  return std::string(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
}

void EscreverBytes(const std::string& APath, std::string_view ABytes) {
  std::ofstream arquivo(APath, std::ios::binary | std::ios::trunc);
  arquivo.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  // Closed before the check because buffered bytes may reach the file only now, and a failure to
  // write them would otherwise go unseen.
  arquivo.close();
  ASSERT_TRUE(arquivo) << "cannot write " << APath;
}

struct stat Estado(const std::string& APath) {
  struct stat st {};
  // A symbolic link is described itself and not followed. On failure the zeroed structure is
  // returned.
  EXPECT_EQ(::lstat(APath.c_str(), &st), 0) << APath;
  return st;
}

std::string Bytes(std::initializer_list<unsigned char> ALista) {
  return std::string(ALista.begin(), ALista.end());
}

std::vector<std::string> NomesNaPasta(const std::string& APasta) {
  std::vector<std::string> nomes;
  for (const auto& entrada : fs::directory_iterator(APasta))
    nomes.push_back(entrada.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

std::string Lixo(std::size_t ATamanho, unsigned ASemente) {
  std::mt19937 gerador(ASemente); // its raw output is the same everywhere
  std::string lixo(ATamanho, '\0');
  for (char& c : lixo) {
    c = static_cast<char>(gerador() & 0xFF);
    // Replaced rather than dropped, so the length stays exactly ATamanho.
    if (c == '[')
      c = '{';
  }
  return lixo;
}

namespace {

// Child side: drop to nobody, check the ground, act, report through the pipe.
[[noreturn]] void ExecutarNoFilho(int AEscrita, const std::function<bool()>& APreparado,
                                  const std::function<std::string()>& AAcao) {
  // The order matters: once the user id is no longer root, the process may not change its groups.
  // APreparado runs after the drop, so it judges with the reduced rights. Status 3 means skip.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(GidNinguem, GidNinguem, GidNinguem) != 0 ||
      ::setresuid(UidNinguem, UidNinguem, UidNinguem) != 0 || !APreparado())
    ::_exit(3);
  std::string resultado;
  try {
    // An exception must not travel up into the forked copy of the test runner. _exit also avoids
    // flushing buffers and running exit handlers inherited from the parent.
    resultado = AAcao();
  } catch (...) {
    ::_exit(4);
  }
  std::string_view resto = resultado;
  while (!resto.empty()) {
    // A pipe may accept only part of the data, so the rest is offered again.
    ssize_t n = ::write(AEscrita, resto.data(), resto.size());
    if (n <= 0)
      ::_exit(5);
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
  ::_exit(0);
}

} // namespace

std::optional<std::string> ComoUsuarioComum(const std::function<bool()>& APreparado,
                                            const std::function<std::string()>& AAcao) {
  if (::geteuid() != 0) {
    if (!APreparado())
      return std::nullopt;
    return AAcao();
  }
  int canal[2];
  if (::pipe(canal) != 0)
    return std::nullopt;
  pid_t filho = ::fork();
  if (filho < 0)
    return std::nullopt;
  if (filho == 0) {
    ::close(canal[0]);
    ExecutarNoFilho(canal[1], APreparado, AAcao);
  }
  ::close(canal[1]);
  std::string resultado;
  char bloco[4096];
  ssize_t n;
  // Read to the end before waiting for the child: a result larger than the pipe's buffer would
  // block the child in write while the parent waited for its exit. The end is seen only because
  // the parent closed its own writing side.
  while ((n = ::read(canal[0], bloco, sizeof bloco)) != 0) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    resultado.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(canal[0]);
  int situacao = 0;
  while (::waitpid(filho, &situacao, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(situacao)) {
    ADD_FAILURE() << "the unprivileged step died";
    return std::string();
  }
  // Only 3 becomes a skip. The statuses for an exception (4) and a failed write (5) fail the test
  // below.
  if (WEXITSTATUS(situacao) == 3)
    return std::nullopt;
  EXPECT_EQ(WEXITSTATUS(situacao), 0) << "the unprivileged step failed unexpectedly";
  return resultado;
}

} // namespace TestesSettings
