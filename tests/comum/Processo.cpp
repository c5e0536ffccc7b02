/*
 * Starts a child with fork and exec, optionally with its output on two pipes, and sees that it is
 * reaped. Aguardar drains the pipes until both end, then gets the exit status through EsperarFim
 * and kills whatever is left. FPid is the shared state: it is positive only while the child is
 * unreaped, and the methods that signal or wait check it first.
 */
#include "Processo.h"

#include "Espera.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Balanca::Testes {

namespace {

using namespace std::chrono_literals;

// An extra entry replaces the inherited one of the same name: with "LANG=C" given, our own LANG
// entry is left out and the new one appended.
std::vector<std::string> AmbienteCom(const std::vector<std::string>& AExtras) {
  std::vector<std::string> ambiente;
  for (char** v = environ; *v; ++v) {
    const std::string entrada = *v;
    const std::string nome = entrada.substr(0, entrada.find('='));
    bool substituida = false;
    for (const std::string& extra : AExtras)
      substituida = substituida || extra.substr(0, extra.find('=')) == nome;
    if (!substituida)
      ambiente.push_back(entrada);
  }
  ambiente.insert(ambiente.end(), AExtras.begin(), AExtras.end());
  return ambiente;
}

// The pointers lead into ATextos, which must outlive them unchanged; exec needs the closing null.
std::vector<char*> Ponteiros(std::vector<std::string>& ATextos) {
  std::vector<char*> ponteiros;
  for (std::string& texto : ATextos)
    ponteiros.push_back(texto.data());
  ponteiros.push_back(nullptr);
  return ponteiros;
}

void CriarCano(int ACano[2]) {
  // Close-on-exec keeps the pipe ends out of the started program; the copies dup2 makes lack the
  // flag and survive.
  if (pipe2(ACano, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

} // namespace

TProcesso::TProcesso(const std::vector<std::string>& AComando,
                     const std::vector<std::string>& AAmbiente, bool ACapturar) {
  // Arguments and environment are built before the fork, so the child need not allocate memory,
  // which could deadlock if another thread held the heap's lock.
  std::vector<std::string> comando = AComando;
  std::vector<std::string> ambiente = AmbienteCom(AAmbiente);
  std::vector<char*> argv = Ponteiros(comando);
  std::vector<char*> envp = Ponteiros(ambiente);
  int saida[2] = {-1, -1};
  int erros[2] = {-1, -1};
  if (ACapturar) {
    CriarCano(saida);
    CriarCano(erros);
  }
  FPid = fork();
  if (FPid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (FPid == 0) {
    if (ACapturar && (dup2(saida[1], STDOUT_FILENO) < 0 || dup2(erros[1], STDERR_FILENO) < 0))
      _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test.
    _exit(127);
  }
  if (ACapturar) {
    // While the parent held a write end, its reads would never see the end of the output.
    close(saida[1]);
    close(erros[1]);
    FSaida = saida[0];
    FErros = erros[0];
  }
}

TProcesso::~TProcesso() {
  Matar();
  for (int cano : {FSaida, FErros})
    if (cano >= 0)
      close(cano);
}

void TProcesso::Sinalizar(int ASinal) const {
  // The guard matters: kill with -1 would signal every process we may reach.
  if (FPid > 0)
    kill(FPid, ASinal);
}

void TProcesso::Matar() {
  if (FPid <= 0)
    return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
}

std::optional<int> TProcesso::EsperarFim(std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  while (FPid > 0) {
    int estado = 0;
    if (waitpid(FPid, &estado, WNOHANG) == FPid) {
      // Once reaped, the number may go to another process, so it is forgotten here and Matar does
      // nothing later.
      FPid = -1;
      return estado;
    }
    if (TRelogio::now() >= prazo)
      return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TResultado TProcesso::Aguardar(std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  TResultado resultado;
  pollfd canos[2] = {{FSaida, POLLIN, 0}, {FErros, POLLIN, 0}};
  std::string* destinos[2] = {&resultado.Saida, &resultado.Erros};
  int* descritores[2] = {&FSaida, &FErros};
  // Both pipes are drained together, since a child blocked on one full pipe would never finish the
  // other. Without capture both are -1 and the loop is skipped.
  while ((FSaida >= 0 || FErros >= 0) && TRelogio::now() < prazo) {
    if (poll(canos, 2, MilissegundosAte(prazo)) < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      if (canos[i].fd < 0 || !(canos[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char bloco[4096];
      const ssize_t n = read(canos[i].fd, bloco, sizeof bloco);
      if (n > 0) {
        destinos[i]->append(bloco, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(canos[i].fd);
        *descritores[i] = canos[i].fd = -1; // poll skips negative descriptors
      }
    }
  }
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(prazo - TRelogio::now());
  // Past the deadline the wait becomes zero, which still asks once. A child ended by a signal
  // leaves Status at -1.
  if (const std::optional<int> estado = EsperarFim(std::max(resta, 0ms));
      estado && WIFEXITED(*estado))
    resultado.Status = WEXITSTATUS(*estado);
  Matar();
  return resultado;
}

TResultado Executar(const std::vector<std::string>& AComando,
                    const std::vector<std::string>& AAmbiente) {
  return TProcesso(AComando, AAmbiente, true).Aguardar(30s);
}

bool ProgramaExiste(const std::string& ANome) {
  // The name travels as the script's $0, not as part of its text, so the shell does not interpret
  // spaces or quotes in it.
  return Executar({"sh", "-c", "command -v \"$0\" >/dev/null", ANome}).Status == 0;
}

} // namespace Balanca::Testes
