/*
 * Spawns a program with its standard output and error on two pipes and collects both until they
 * end or the time limit passes. The constructor starts the child, and Aguardar drains the pipes,
 * reaps it and clears FPid, which tells the destructor there is nothing left to kill. The read
 * ends stay open until the destructor closes them.
 */
#include "ProcessoFilho.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto LimiteDoFilho = std::chrono::seconds(30);

void CriarCano(int ACano[2]) {
  if (::pipe2(ACano, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
}

} // namespace

TProcessoFilho::TProcessoFilho(const std::string& AExecutavel,
                               const std::vector<std::string>& AArgumentos) {
  int saida[2];
  int erros[2];
  CriarCano(saida);
  CriarCano(erros);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The duplicates on 1 and 2 lose close-on-exec, while the original pipe ends vanish when the
  // program starts.
  posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&acoes, erros[1], STDERR_FILENO);
  std::vector<std::string> textos{AExecutavel};
  textos.insert(textos.end(), AArgumentos.begin(), AArgumentos.end());
  std::vector<char*> argv;
  for (auto& texto : textos)
    argv.push_back(texto.data());
  argv.push_back(nullptr);
  // posix_spawn returns the error number instead of setting errno, and takes AExecutavel as a path
  // without searching PATH.
  const int erro = ::posix_spawn(&FPid, AExecutavel.c_str(), &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  ::close(erros[1]);
  FSaida = saida[0];
  FErros = erros[0];
  if (erro != 0) {
    FPid = -1;
    throw std::runtime_error("posix_spawn " + AExecutavel + ": " + std::strerror(erro));
  }
}

TProcessoFilho::~TProcessoFilho() {
  if (FPid > 0) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  ::close(FSaida);
  ::close(FErros);
}

TSaidaDoProcesso TProcessoFilho::Aguardar() {
  TSaidaDoProcesso resultado;
  const auto prazo = std::chrono::steady_clock::now() + LimiteDoFilho;
  pollfd canos[2] = {{FSaida, POLLIN, 0}, {FErros, POLLIN, 0}};
  std::string* destinos[2] = {&resultado.Saida, &resultado.Erros};
  int abertos = 2;
  while (abertos > 0 && std::chrono::steady_clock::now() < prazo) {
    // Waking at least once a second lets the loop notice the deadline while the child is silent.
    if (::poll(canos, 2, 1000) < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      if (canos[i].fd < 0 || !(canos[i].revents & (POLLIN | POLLHUP)))
        continue;
      char pedaco[4096];
      const ssize_t lidos = ::read(canos[i].fd, pedaco, sizeof pedaco);
      if (lidos > 0) {
        destinos[i]->append(pedaco, static_cast<std::size_t>(lidos));
      } else {
        canos[i].fd = -1; // poll skips negative descriptors
        --abertos;
      }
    }
  }
  // A stream still open here means the deadline passed or poll failed; the kill lets the waitpid
  // below return.
  if (abertos > 0)
    ::kill(FPid, SIGKILL);
  int status = 0;
  ::waitpid(FPid, &status, 0);
  FPid = -1;
  // An exit with code 3 gives 3; a child killed here or ended by another signal gives -1.
  resultado.Status = (abertos == 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return resultado;
}
