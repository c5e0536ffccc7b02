#include "Apoio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

THost::THost() {
  FMestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FMestre < 0 || ::grantpt(FMestre) != 0 || ::unlockpt(FMestre) != 0)
    throw std::runtime_error("pseudo-terminal unavailable");
  FCaminho = ::ptsname(FMestre);
  FEscravo = ::open(FCaminho.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ::fcntl(FMestre, F_SETFL, ::fcntl(FMestre, F_GETFL) | O_NONBLOCK);
}

THost::~THost() {
  if (FEscravo >= 0)
    ::close(FEscravo);
  if (FMestre >= 0)
    ::close(FMestre);
}

void THost::Escrever(const std::string& ABytes) {
  if (::write(FMestre, ABytes.data(), ABytes.size()) != static_cast<ssize_t>(ABytes.size()))
    throw std::runtime_error("host write failed");
}

std::string THost::Ler(std::size_t AQuantos, int AMilissegundos) {
  std::string lidos;
  QDeadlineTimer prazo(AMilissegundos);
  while (lidos.size() < AQuantos && !prazo.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    pollfd espera{FMestre, POLLIN, 0};
    if (::poll(&espera, 1, 5) > 0 && (espera.revents & POLLIN)) {
      char bloco[256];
      const ssize_t n = ::read(FMestre, bloco, sizeof bloco);
      if (n > 0)
        lidos.append(bloco, static_cast<std::size_t>(n));
    }
  }
  return lidos;
}

void THost::Descartar() {
  Ler(SIZE_MAX, 50);
}

bool THost::LinhaConfigurada() const {
  termios linha{};
  return ::tcgetattr(FMestre, &linha) == 0 && !(linha.c_lflag & ICANON);
}

TRespondedor::TRespondedor() {
  FRelogio.setInterval(20);
  connect(&FRelogio, &QTimer::timeout, this, &TRespondedor::Olhar);
  FRelogio.start();
}

void TRespondedor::Olhar() {
  auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!caixa || !caixa->isVisible())
    return;
  TDialogoVisto visto{caixa->windowTitle(), caixa->text(), caixa->icon(), {}};
  for (QAbstractButton* botao : caixa->buttons())
    visto.Botoes << botao->text();
  Vistos << visto;
  if (!caixa->buttons().isEmpty())
    caixa->buttons().first()->click();
}

std::string Hex(const std::string& ABytes) {
  std::string texto;
  for (unsigned char byte : ABytes) {
    char par[4];
    std::snprintf(par, sizeof par, texto.empty() ? "%02X" : " %02X", byte);
    texto += par;
  }
  return texto;
}

std::string Quadro(const std::string& AComando) {
  return "\x02" + AComando + "\x03";
}
