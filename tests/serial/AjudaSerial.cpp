/*
 * Support for the serial tests: it builds expected messages, opens ports and runs a step in a
 * forked child, whose result returns as its exit status.
 */
#include "AjudaSerial.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace Balanca::Testes {

std::string MensagemEsperada(const char* ACodigo, const char* ATexto, const std::string& ACaminho) {
  return std::string("Communication error ") + ACodigo + ": " + ATexto + " (" + ACaminho + ")";
}

void AbrirComoBalanca(TBlockSerial& ASerial, const std::string& ACaminho) {
  ASerial.SetRaiseExcept(true);
  ASerial.Connect(ACaminho);
  ASerial.Config(9600, 8, 'N', 0, false, false);
}

int ResultadoEmOutroProcesso(const std::function<int()>& AAcao) {
  const pid_t filho = fork();
  if (filho < 0)
    return -1;
  if (filho == 0) {
    // Stays 255 when AAcao throws, so the exception can't unwind into the parent's test code
    // copied by fork.
    int resultado = 255;
    try {
      resultado = AAcao();
    } catch (...) {
    }
    // _exit skips exit handlers and the flushing of buffers inherited from the parent, which would
    // otherwise print twice.
    _exit(resultado);
  }
  int estado = 0;
  const bool terminou =
      EsperarAte([&] { return waitpid(filho, &estado, WNOHANG) == filho; }, PrazoGeneroso);
  if (!terminou) {
    kill(filho, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie.
    waitpid(filho, &estado, 0);
    return -1;
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

int TentarAbrir(const std::string& ACaminho) {
  TBlockSerial serial;
  serial.SetRaiseExcept(false);
  serial.Connect(ACaminho);
  return serial.InstanceActive() ? PortaAberta : serial.LastError();
}

} // namespace Balanca::Testes
