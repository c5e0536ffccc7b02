/*
 * Opens a pseudo-terminal pair and plays the host on its master end, which is non-blocking. Reads
 * and writes take what the line gives at once, then call the virtual Aguardar and try again until
 * their deadline, so a derived class decides how time passes. The device end is opened here only
 * when the caller asks to keep it. FecharHost drops both descriptors and serves the tests, the
 * destructor and the constructor's failure paths.
 */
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
#include <sys/ioctl.h>
#include <unistd.h>

namespace Balanca::Testes {

namespace {

[[noreturn]] void LancarFalhaDoSistema(const std::string& AOperacao) {
  throw std::runtime_error("virtual pair: " + AOperacao + ": " + std::strerror(errno));
}

} // namespace

TParVirtual::TParVirtual(TLadoDoDispositivo ALado) {
  FMestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMestre < 0)
    LancarFalhaDoSistema("posix_openpt");
  char caminho[128];
  if (grantpt(FMestre) != 0 || unlockpt(FMestre) != 0 ||
      ptsname_r(FMestre, caminho, sizeof caminho) != 0 ||
      fcntl(FMestre, F_SETFL, fcntl(FMestre, F_GETFL) | O_NONBLOCK) != 0) {
    // The destructor does not run when a constructor throws, so the descriptors are closed here.
    FecharHost();
    LancarFalhaDoSistema("setting up the master end");
  }
  FCaminho = caminho;
  if (ALado == TLadoDoDispositivo::Livre)
    return;
  FEscravo = open(caminho, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios linha{};
  // The comma expression makes the line raw first and then tests only whether tcsetattr accepted
  // it.
  if (FEscravo < 0 || (ALado == TLadoDoDispositivo::MantidoCru &&
                       (tcgetattr(FEscravo, &linha) != 0 ||
                        (cfmakeraw(&linha), tcsetattr(FEscravo, TCSANOW, &linha)) != 0))) {
    FecharHost();
    LancarFalhaDoSistema("keeping the device end " + FCaminho);
  }
}

TParVirtual::~TParVirtual() {
  FecharHost();
}

void TParVirtual::FecharHost() {
  if (FEscravo >= 0)
    close(FEscravo);
  if (FMestre >= 0)
    close(FMestre);
  // The -1 marks both ends as closed, so the destructor can follow an explicit call without
  // closing a reused descriptor number.
  FEscravo = FMestre = -1;
}

bool TParVirtual::Escrever(const std::string& ADados, std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  std::size_t enviados = 0;
  while (enviados < ADados.size()) {
    // The pty may take only part of the data; the next round goes on from the first unsent byte.
    const ssize_t escritos = write(FMestre, ADados.data() + enviados, ADados.size() - enviados);
    if (escritos > 0) {
      enviados += static_cast<std::size_t>(escritos);
      continue;
    }
    // A full buffer (EAGAIN) or an interrupted call is retried until the deadline; other errors,
    // such as a closed master, end the attempt at once.
    if ((escritos < 0 && errno != EAGAIN && errno != EINTR) || TRelogio::now() >= prazo)
      return false;
    Aguardar(POLLOUT, prazo);
  }
  return true;
}

std::string TParVirtual::LerOQueHa() {
  return LerOQueHa(SIZE_MAX);
}

std::string TParVirtual::LerOQueHa(std::size_t AMaximo) {
  std::string lido;
  char bloco[4096];
  while (lido.size() < AMaximo) {
    const ssize_t n = read(FMestre, bloco, std::min(sizeof bloco, AMaximo - lido.size()));
    if (n > 0)
      lido.append(bloco, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break; // EAGAIN: nothing more now; EIO: the device end is closed
  }
  return lido;
}

std::string TParVirtual::LerAte(const std::function<bool(const std::string&)>& AParar,
                                std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  std::string lido = LerOQueHa();
  // AParar judges all the text gathered so far, not the latest piece, and is asked once even when
  // APrazo is zero.
  while (!AParar(lido) && TRelogio::now() < prazo) {
    Aguardar(POLLIN, prazo);
    lido += LerOQueHa();
  }
  return lido;
}

std::string TParVirtual::LerAte(std::size_t ABytes, std::chrono::milliseconds APrazo) {
  const auto prazo = TRelogio::now() + APrazo;
  std::string lido = LerOQueHa(ABytes);
  // With ABytes 10 and 4 bytes already read, the next read asks for at most 6; anything beyond
  // stays in the line for a later call.
  while (lido.size() < ABytes && TRelogio::now() < prazo) {
    Aguardar(POLLIN, prazo);
    lido += LerOQueHa(ABytes - lido.size());
  }
  return lido;
}

void TParVirtual::Descartar() {
  // The condition never holds, so this lasts the whole 50 ms even on a quiet line.
  LerAte([](const std::string&) { return false; }, 50ms);
}

termios TParVirtual::LinhaVistaPeloHost() const {
  termios linha{};
  if (tcgetattr(FMestre, &linha) != 0)
    LancarFalhaDoSistema("tcgetattr");
  return linha;
}

bool TParVirtual::LinhaConfigurada() const {
  termios linha{};
  // Raw mode clears ICANON, so with MantidoCru this is true from the start.
  return tcgetattr(FMestre, &linha) == 0 && !(linha.c_lflag & ICANON);
}

int TParVirtual::BytesNaoLidosPeloDispositivo() const {
  int quantos = -1;
  if (ioctl(FEscravo, FIONREAD, &quantos) != 0)
    return -1;
  return quantos;
}

void TParVirtual::SegurarSaida(bool ASegurar) {
  // TCOOFF suspends output on the device end until TCOON resumes it.
  if (tcflow(FEscravo, ASegurar ? TCOOFF : TCOON) != 0)
    LancarFalhaDoSistema("tcflow");
}

void TParBloqueante::Aguardar(short AEventos, std::chrono::steady_clock::time_point APrazo) {
  // A closed device end makes the master report a hang-up at once; rest
  // briefly then instead of spinning until it is opened again.
  if (EsperarPor(Mestre(), AEventos, APrazo) == EIO)
    std::this_thread::sleep_for(2ms);
}

} // namespace Balanca::Testes
