#include "ParVirtual.h"

#include "Espera.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace Balanca::Testes {

namespace {

[[noreturn]] void FalhaDoSistema(const char* AOperacao) {
  throw std::runtime_error(std::string("virtual pair: ") + AOperacao + ": " + std::strerror(errno));
}

} // namespace

bool EsperarAte(const std::function<bool()>& ACondicao, std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  while (!ACondicao()) {
    if (TRelogio::now() >= prazo)
      return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TParVirtual::TParVirtual() {
  FMestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMestre < 0)
    FalhaDoSistema("posix_openpt");
  char caminho[128];
  if (grantpt(FMestre) != 0 || unlockpt(FMestre) != 0 ||
      ptsname_r(FMestre, caminho, sizeof caminho) != 0 ||
      fcntl(FMestre, F_SETFL, fcntl(FMestre, F_GETFL) | O_NONBLOCK) != 0) {
    close(FMestre);
    FalhaDoSistema("setting up the master end");
  }
  FCaminho = caminho;
}

TParVirtual::~TParVirtual() {
  FecharHost();
}

void TParVirtual::FecharHost() {
  if (FMestre >= 0)
    close(FMestre);
  FMestre = -1;
}

bool TParVirtual::Escrever(const std::string& ADados, std::chrono::milliseconds APrazo) {
  return EscreverTudo(FMestre, ADados, TRelogio::now() + APrazo) == 0;
}

std::string TParVirtual::LerOQueHa() {
  std::string lido;
  char bloco[4096];
  for (;;) {
    const ssize_t n = read(FMestre, bloco, sizeof bloco);
    if (n > 0)
      lido.append(bloco, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return lido; // EAGAIN: nothing more now; EIO: the device end is closed
  }
}

std::string TParVirtual::LerAte(const std::function<bool(const std::string&)>& AParar,
                                std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  std::string lido = LerOQueHa();
  while (!AParar(lido) && TRelogio::now() < prazo) {
    pollfd alvo{FMestre, POLLIN, 0};
    // A closed device end makes the master report a hang-up at once; rest
    // briefly then instead of spinning until it is opened again.
    if (poll(&alvo, 1, MilissegundosAte(prazo)) > 0 && !(alvo.revents & POLLIN))
      std::this_thread::sleep_for(2ms);
    lido += LerOQueHa();
  }
  return lido;
}

std::string TParVirtual::LerAte(std::size_t ABytes, std::chrono::milliseconds APrazo) {
  return LerAte([ABytes](const std::string& ALido) { return ALido.size() >= ABytes; }, APrazo);
}

termios TParVirtual::LinhaVistaPeloHost() const {
  termios linha{};
  if (tcgetattr(FMestre, &linha) != 0)
    FalhaDoSistema("tcgetattr");
  return linha;
}

} // namespace Balanca::Testes
