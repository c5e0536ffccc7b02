#include "BlockSerial.h"

#include "Espera.h"
#include "FormaDaPorta.h"
#include "LeituraDoPar.h"
#include "LinhaSerial.h"
#include "PortaPropria.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Balanca {

namespace {

using std::chrono::milliseconds;

// A pseudo-terminal has no modem lines and refuses their ioctls; the port
// works without them, so that refusal is no failure.
int MudarLinhasDeModem(int AHandle, unsigned long APedido) {
  int linhas = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(AHandle, APedido, &linhas) == 0 || errno == ENOTTY || errno == EINVAL)
    return 0;
  return errno;
}

bool EhTerminal(int AHandle) {
  struct stat estado {};
  return fstat(AHandle, &estado) == 0 && S_ISCHR(estado.st_mode) && isatty(AHandle) == 1;
}

// The input queue is always ours to drop; the output queue only while it
// still holds bytes of ours. A pseudo-terminal never reports any, and a
// flush there reaches across to the other end and drops what it was given
// and has not read yet: a frame already sent, lost to the purge that
// follows it. 0 or the reason.
int PurgarFilas(int AHandle) {
  int pendentes = 0;
  const bool saidaVazia = ioctl(AHandle, TIOCOUTQ, &pendentes) == 0 && pendentes == 0;
  return tcflush(AHandle, saidaVazia ? TCIFLUSH : TCIOFLUSH) == 0 ? 0 : errno;
}

// The kernel's exclusive flag keeps other users out but not root; the lock
// keeps out everyone who asks for it, root included. 0 or the reason.
int TomarPosse(int AHandle) {
  if (!EhTerminal(AHandle))
    return ENOTTY;
  if (flock(AHandle, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? EBUSY : errno;
  if (ioctl(AHandle, TIOCEXCL) != 0)
    return errno;
  int erro = MudarLinhasDeModem(AHandle, TIOCMBIS);
  if (erro == 0)
    erro = PurgarFilas(AHandle);
  if (erro != 0)
    ioctl(AHandle, TIOCNXCL);
  return erro;
}

// A frame is sent when it has left the driver, not when the driver took it:
// a purge right after would otherwise drop it. Drivers that cannot tell
// count as empty. 0, ETIMEDOUT or the reason.
int EsperarSaidaEsvaziar(int AHandle, TRelogio::time_point APrazo) {
  for (;;) {
    int pendentes = 0;
    if (ioctl(AHandle, TIOCOUTQ, &pendentes) != 0)
      return errno == ENOTTY || errno == EINVAL ? 0 : errno;
    if (pendentes == 0)
      return 0;
    if (TRelogio::now() >= APrazo)
      return ETIMEDOUT;
    // A few bytes at the slowest line speed take milliseconds.
    std::this_thread::sleep_for(milliseconds(1));
  }
}

} // namespace

void TBlockSerial::Connect(const std::string& APorta) {
  CloseSocket();
  LimparErro();
  FDevice = APorta;
  if (EhPortaPropria(APorta))
    return ConectarNaPropria();
  // O_RDWR on a FIFO does not wait for a peer, and nothing is written before
  // the descriptor proves to be a terminal.
  const int handle = open(APorta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    Falhar(errno);
    return;
  }
  if (const int erro = TomarPosse(handle)) {
    close(handle);
    Falhar(erro);
    return;
  }
  FHandle = handle;
  // The port is given back as it was found: another program (a console, a
  // modem tool) may rely on the settings it left there.
  auto encontrada = std::make_unique<termios>();
  if (tcgetattr(handle, encontrada.get()) == 0)
    FLinhaOriginal = std::move(encontrada);
}

// A port of the tool's own: a copy of its pair's master, which stays open
// across this object's closes. What waits is dropped as on a serial port.
void TBlockSerial::ConectarNaPropria() {
  int erro = 0;
  const int handle = AbrirPortaPropria(FDevice, erro);
  if (handle < 0) {
    Falhar(erro);
    return;
  }
  FHandle = handle;
  FPropria = true;
  if (const int erroAoPurgar = PurgarFilas(handle)) {
    CloseSocket();
    Falhar(erroAoPurgar);
  }
}

void TBlockSerial::Config(int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
                          bool AHardflow) {
  LimparErro();
  if (!ExigirAberto())
    return;
  termios linha{};
  // Through a pair's master the line set would be the host's own end's:
  // the host sets that one. The scale's is kept for a network host's to be
  // compared with, once it proves a line the port could take.
  if (FPropria) {
    if (!MontarLinha(linha, ABaud, ABits, AParidade, AStop, ASoftflow, AHardflow)) {
      Falhar(EINVAL);
      return;
    }
    GuardarLinhaDaPortaPropria(FDevice, ABaud, ABits, AParidade, AStop);
    return;
  }
  if (tcgetattr(FHandle, &linha) != 0) {
    Falhar(errno);
    return;
  }
  if (!MontarLinha(linha, ABaud, ABits, AParidade, AStop, ASoftflow, AHardflow)) {
    Falhar(EINVAL);
    return;
  }
  if (tcsetattr(FHandle, TCSANOW, &linha) != 0) {
    Falhar(errno);
    return;
  }
  if (const int erro = MudarLinhasDeModem(FHandle, TIOCMBIS))
    Falhar(erro);
}

void TBlockSerial::CloseSocket() {
  if (FHandle < 0)
    return;
  if (FPropria) {
    PurgarFilas(FHandle);
    close(FHandle);
    FHandle = -1;
    FPropria = false;
    return;
  }
  // Each step is best effort: a host that went away fails them all, and the
  // descriptor must be given back anyway. The exclusive flag outlives the
  // close on a pty, so it is cleared first or the port could not be reopened.
  PurgarFilas(FHandle);
  if (FLinhaOriginal)
    tcsetattr(FHandle, TCSANOW, FLinhaOriginal.get());
  FLinhaOriginal.reset();
  MudarLinhasDeModem(FHandle, TIOCMBIC);
  ioctl(FHandle, TIOCNXCL);
  flock(FHandle, LOCK_UN);
  close(FHandle);
  FHandle = -1;
}

void TBlockSerial::Purge() {
  LimparErro();
  if (!ExigirAberto())
    return;
  if (const int erro = PurgarFilas(FHandle))
    Falhar(erro);
}

int TBlockSerial::BytesNaFila() {
  const int estado = EsperarPor(FHandle, POLLIN, TRelogio::now());
  if (estado != 0 && estado != ETIMEDOUT)
    return Falhar(estado), -1;
  int quantos = 0;
  if (ioctl(FHandle, FIONREAD, &quantos) != 0)
    return Falhar(errno), -1;
  return quantos;
}

int TBlockSerial::WaitingData() {
  LimparErro();
  if (!ExigirAberto())
    return 0;
  return std::max(BytesNaFila(), 0);
}

bool TBlockSerial::LerDisponivel(int AQuantos, std::string& ADados) {
  // Exactly what the driver reported: bytes still arriving belong to the
  // next call, so a host that never pauses cannot keep us reading.
  std::size_t falta = static_cast<std::size_t>(AQuantos);
  char bloco[4096];
  while (falta > 0) {
    const ssize_t lidos = read(FHandle, bloco, std::min(falta, sizeof bloco));
    if (lidos > 0) {
      ADados.append(bloco, static_cast<std::size_t>(lidos));
      falta -= static_cast<std::size_t>(lidos);
    } else if (lidos == 0) {
      return !ADados.empty() || Falhar(EIO);
    } else if (errno == EAGAIN) {
      return true;
    } else if (errno != EINTR) {
      return Falhar(errno);
    }
  }
  return true;
}

std::string TBlockSerial::RecvPacket(int ATimeout) {
  LimparErro();
  std::string dados;
  if (!ExigirAberto())
    return dados;
  const auto prazo = PrazoDe(ATimeout);
  for (;;) {
    const int esperando = BytesNaFila();
    if (esperando < 0 || (esperando > 0 && !LerDisponivel(esperando, dados)))
      return {};
    if (!dados.empty())
      return dados;
    if (const int erro = EsperarPor(FHandle, POLLIN, prazo)) {
      Falhar(erro);
      return {};
    }
  }
}

void TBlockSerial::SendString(const std::string& AData) {
  LimparErro();
  if (!ExigirAberto())
    return;
  const auto prazo = PrazoDe(FDeadlockTimeout);
  int erro = EscreverTudoOuErrno(FHandle, AData, prazo);
  if (erro == 0)
    erro = EsperarSaidaEsvaziar(FHandle, prazo);
  if (erro == ETIMEDOUT)
    tcflush(FHandle, TCOFLUSH); // the late rest must not reach the host as a stray frame
  if (erro != 0)
    Falhar(erro);
}

void TBlockSerial::EnviarAteSerLido(const std::string& AData) {
  if (!InstanceActive() || !EhPseudoTerminal(FHandle))
    return SendString(AData);
  // Set up before the write: the relay reads within microseconds of it.
  TLeituraDoPar leitura(FHandle);
  const auto prazo = PrazoDe(FDeadlockTimeout);
  SendString(AData);
  if (FLastError != 0)
    return;
  leitura.EsquecerAEscrita();
  leitura.Aguardar(prazo);
}

std::string TBlockSerial::LerOQueHa(std::size_t AMaximo) {
  LimparErro();
  std::string dados;
  if (!ExigirAberto())
    return dados;
  dados.resize(AMaximo);
  for (;;) {
    const ssize_t lidos = read(FHandle, dados.data(), dados.size());
    if (lidos > 0) {
      dados.resize(static_cast<std::size_t>(lidos));
      return dados;
    }
    if (lidos < 0 && errno == EINTR)
      continue;
    if (lidos < 0 && errno != EAGAIN)
      Falhar(errno);
    // A raw line reads nothing as 0 bytes, and so does a host that went
    // away: only then is it worth asking which.
    if (lidos == 0) {
      const int estado = EsperarPor(FHandle, POLLIN, TRelogio::now());
      if (estado != 0 && estado != ETIMEDOUT)
        Falhar(estado);
    }
    return {};
  }
}

std::size_t TBlockSerial::EscreverOQueCabe(std::string_view AData) {
  LimparErro();
  if (!ExigirAberto() || AData.empty())
    return 0;
  for (;;) {
    const ssize_t escritos = write(FHandle, AData.data(), AData.size());
    if (escritos >= 0)
      return static_cast<std::size_t>(escritos);
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      Falhar(errno);
    return 0;
  }
}

void TBlockSerial::DesistirDaSaida() {
  LimparErro();
  if (!ExigirAberto())
    return;
  tcflush(FHandle, TCOFLUSH); // the late rest must not reach the host as a stray frame
  Falhar(ETIMEDOUT);
}

} // namespace Balanca
