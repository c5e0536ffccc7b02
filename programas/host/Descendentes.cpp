#include "Descendentes.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

namespace fs = std::filesystem;

// The children of every thread of AProcesso.
std::vector<pid_t> FilhosDe(pid_t AProcesso) {
  std::vector<pid_t> filhos;
  std::error_code erro;
  const fs::path tarefas = "/proc/" + std::to_string(AProcesso) + "/task";
  for (const auto& tarefa : fs::directory_iterator(tarefas, erro)) {
    std::ifstream lista(tarefa.path() / "children");
    pid_t filho = 0;
    while (lista >> filho)
      filhos.push_back(filho);
  }
  return filhos;
}

} // namespace

void SinalizarDescendentes(int ASinal) {
  // The whole tree is found before anyone is signalled: a parent that ends
  // takes its list of children with it. The set keeps a pid reused meanwhile
  // from sending the walk round in circles.
  std::set<pid_t> encontrados;
  std::vector<pid_t> pendentes = FilhosDe(getpid());
  while (!pendentes.empty()) {
    const pid_t pid = pendentes.back();
    pendentes.pop_back();
    if (encontrados.insert(pid).second)
      for (pid_t filho : FilhosDe(pid))
        pendentes.push_back(filho);
  }
  for (pid_t pid : encontrados)
    kill(pid, ASinal);
}

} // namespace Balanca::Host
