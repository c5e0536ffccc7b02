/*
 * Plays the host at the far end of a pseudo-terminal and answers the dialogs that would otherwise
 * block a test. Bytes pass through the non-blocking master descriptor in short rounds that also
 * run the Qt events, because the window under test works in the same thread. The slave descriptor
 * keeps the line up and serves to query or hold the device side. The dialog watcher relies on
 * events too: its timer fires inside a modal box's own loop.
 */
#include "Apoio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

THost::THost() {
  FMestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char caminho[128];
  // The slave can be opened only after the grant and the unlock.
  if (FMestre < 0 || ::grantpt(FMestre) != 0 || ::unlockpt(FMestre) != 0 ||
      ::ptsname_r(FMestre, caminho, sizeof caminho) != 0)
    throw std::runtime_error("pseudo-terminal unavailable");
  FCaminho = caminho;
  FEscravo = ::open(FCaminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ::fcntl(FMestre, F_SETFL, ::fcntl(FMestre, F_GETFL) | O_NONBLOCK);
}

THost::~THost() {
  Sumir();
}

void THost::Sumir() {
  if (FEscravo >= 0)
    ::close(FEscravo);
  if (FMestre >= 0)
    ::close(FMestre);
  // The reset lets the destructor run after an explicit call without closing a descriptor number
  // that may since belong to something else.
  FEscravo = FMestre = -1;
}

bool THost::Escrever(const std::string& ABytes, int AMilissegundos) {
  QDeadlineTimer prazo(AMilissegundos);
  std::size_t enviados = 0;
  while (enviados < ABytes.size()) {
    const ssize_t n = ::write(FMestre, ABytes.data() + enviados, ABytes.size() - enviados);
    if (n > 0) {
      enviados += static_cast<std::size_t>(n);
      continue;
    }
    // A full line or an interrupted call is worth another round; other errors end the attempt.
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      return false;
    if (prazo.hasExpired())
      return false;
    // The window has to run to read its end, which is what makes room for the rest.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    pollfd espera{FMestre, POLLOUT, 0};
    ::poll(&espera, 1, 5);
  }
  return true;
}

std::string THost::Ler(std::size_t AQuantos, int AMilissegundos) {
  std::string lidos;
  QDeadlineTimer prazo(AMilissegundos);
  while (lidos.size() < AQuantos && !prazo.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    pollfd espera{FMestre, POLLIN, 0};
    if (::poll(&espera, 1, 2) > 0 && (espera.revents & POLLIN)) {
      char bloco[256];
      // Never takes more than was asked for, so later bytes stay for the next call. On a timeout
      // the result is simply shorter.
      const std::size_t falta = AQuantos - lidos.size();
      const ssize_t n = ::read(FMestre, bloco, falta < sizeof bloco ? falta : sizeof bloco);
      if (n > 0)
        lidos.append(bloco, static_cast<std::size_t>(n));
    }
  }
  return lidos;
}

void THost::Descartar() {
  // The count is out of reach, so this reads until the 50 ms are over.
  Ler(SIZE_MAX, 50);
}

bool THost::LinhaConfigurada() const {
  termios linha{};
  return ::tcgetattr(FMestre, &linha) == 0 && !(linha.c_lflag & ICANON);
}

int THost::BytesNaoLidosPelaFerramenta() const {
  // Both ends of the device side share one input queue.
  int quantos = -1;
  if (::ioctl(FEscravo, FIONREAD, &quantos) != 0)
    return -1;
  return quantos;
}

void THost::SegurarSaida(bool ASegurar) {
  if (::tcflow(FEscravo, ASegurar ? TCOOFF : TCOON) != 0)
    throw std::runtime_error("tcflow failed");
}

TRespondedor::TRespondedor() {
  FRelogio.setInterval(20);
  connect(&FRelogio, &QTimer::timeout, this, &TRespondedor::Olhar);
  FRelogio.start();
}

void TRespondedor::Olhar() {
  // The cast gives null for no dialog and for other kinds of modal window, which are left alone.
  auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!caixa || !caixa->isVisible())
    return;
  TDialogoVisto visto{caixa->windowTitle(), caixa->text(), caixa->icon(), {}};
  for (QAbstractButton* botao : caixa->buttons())
    visto.Botoes << botao->text();
  // Recorded before the click, which may close the box.
  Vistos << visto;
  if (!caixa->buttons().isEmpty())
    caixa->buttons().first()->click();
}

std::string Hex(const std::string& ABytes) {
  std::string texto;
  for (unsigned char byte : ABytes) {
    char par[4];
    // Four bytes hold the space, two digits and the terminator.
    std::snprintf(par, sizeof par, texto.empty() ? "%02X" : " %02X", byte);
    texto += par;
  }
  return texto;
}

// Quadro("SSSSS") gives seven bytes: 02, five times 53, then 03.
std::string Quadro(const std::string& AComando) {
  return "\x02" + AComando + "\x03";
}
