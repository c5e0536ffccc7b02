/*
 * Runs child programs with an adjusted environment and, on request, collects their standard
 * output. The constructor forks and execs; Aguardar then drains the pipe and waits for the exit
 * under one shared deadline. FPid and FSaida carry the state between calls: -1 means the child is
 * already reaped or the pipe already closed, so the destructor can follow any of the other methods
 * without using a stale pid or descriptor.
 */
#include "Processo.h"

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

namespace TestesJanelaReal {

namespace {

using namespace std::chrono_literals;
using TRelogio = std::chrono::steady_clock;

// An inherited entry is dropped when an extra has the same name, since a lookup could otherwise
// find the old one first: with the extra "DISPLAY=:5", an inherited "DISPLAY=:0" goes.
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

// The pointers lead into the strings of ATextos, which must stay alive and unchanged until the
// exec. The closing null is how exec finds the end of the list.
std::vector<char*> Ponteiros(std::vector<std::string>& ATextos) {
  std::vector<char*> ponteiros;
  for (std::string& texto : ATextos)
    ponteiros.push_back(texto.data());
  ponteiros.push_back(nullptr);
  return ponteiros;
}

} // namespace

TProcesso::TProcesso(const std::vector<std::string>& AComando,
                     const std::vector<std::string>& AAmbiente, bool ACapturar) {
  std::vector<std::string> comando = AComando;
  std::vector<std::string> ambiente = AmbienteCom(AAmbiente);
  std::vector<char*> argv = Ponteiros(comando);
  std::vector<char*> envp = Ponteiros(ambiente);
  int tubo[2] = {-1, -1};
  if (ACapturar && pipe2(tubo, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  FPid = fork();
  if (FPid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (FPid == 0) {
    // The copy made by dup2 lacks close-on-exec, so standard output survives the exec while both
    // original pipe ends close.
    if (ACapturar)
      dup2(tubo[1], STDOUT_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (ACapturar) {
    // While the parent held a write end, read would never report end of file.
    close(tubo[1]);
    FSaida = tubo[0];
  }
}

TProcesso::~TProcesso() {
  Matar();
  if (FSaida >= 0)
    close(FSaida);
}

void TProcesso::Sinalizar(int ASinal) const {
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
    // The child is checked before the deadline, so even a zero wait collects one that has already
    // ended.
    if (waitpid(FPid, &estado, WNOHANG) == FPid) {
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
  while (FSaida >= 0 && TRelogio::now() < prazo) {
    pollfd alvo{FSaida, POLLIN, 0};
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - TRelogio::now());
    // The deadline can pass after the loop test; a negative timeout would make poll wait forever,
    // hence the floor of 0.
    if (poll(&alvo, 1, static_cast<int>(std::max<long long>(resta.count(), 0))) <= 0)
      continue;
    char bloco[4096];
    const ssize_t n = read(FSaida, bloco, sizeof bloco);
    if (n > 0) {
      resultado.Saida.append(bloco, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(FSaida);
      FSaida = -1;
    }
  }
  const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(prazo - TRelogio::now());
  // A child ended by a signal, or still running at the deadline, leaves Status as it was
  // initialised.
  if (const std::optional<int> estado = EsperarFim(std::max(resta, 0ms)); estado && WIFEXITED(*estado))
    resultado.Status = WEXITSTATUS(*estado);
  Matar();
  return resultado;
}

TResultado Executar(const std::vector<std::string>& AComando,
                    const std::vector<std::string>& AAmbiente) {
  return TProcesso(AComando, AAmbiente, true).Aguardar(30s);
}

bool ProgramaExiste(const std::string& ANome) {
  // The name travels as $0, so the shell does not parse it as part of the script.
  return Executar({"sh", "-c", "command -v \"$0\" >/dev/null", ANome}).Status == 0;
}

} // namespace TestesJanelaReal
