/*
 * Implements the timer and descriptor-watch interfaces on the Qt event loop. TEventosQt hands out
 * wrappers that own the handler's lifetime, while the Qt objects beneath are also children of
 * FPai; QPointer reconciles the two owners. Destroying a wrapper silences its Qt object at once
 * and leaves the deletion to the loop, so a handler may destroy the wrapper that called it.
 */
#include "EventosQt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace {

// Qt objects may be the very ones whose signal runs now: off at once, gone
// once the loop is back.
template <typename TObjeto> void Descartar(QPointer<TObjeto>& AObjeto) {
  // The pointer is null when the parent has already deleted the object, and then nothing is left
  // to release.
  if (AObjeto)
    AObjeto->deleteLater();
}

class TTemporizadorQt : public Balanca::TTemporizador {
public:
  TTemporizadorQt(QObject* APai, std::string_view ANome, int AIntervaloMs, bool AUmaVez,
                  std::function<void()> ATratar)
      : FTimer(new QTimer(APai)) {
    FTimer->setObjectName(QString::fromUtf8(ANome.data(), qsizetype(ANome.size())));
    FTimer->setInterval(AIntervaloMs);
    FTimer->setSingleShot(AUmaVez);
    // The timer holds the handler and is also its context, so the handler stays alive until the
    // deferred deletion, even if it destroys this wrapper while running.
    QObject::connect(FTimer, &QTimer::timeout, FTimer, std::move(ATratar));
  }
  ~TTemporizadorQt() override {
    Parar();
    Descartar(FTimer);
  }
  void Iniciar() override {
    // Starting an active QTimer would restart its interval; with this check, repeated calls do not
    // postpone the timeout.
    if (FTimer && !FTimer->isActive())
      FTimer->start();
  }
  void Parar() override {
    if (FTimer)
      FTimer->stop();
  }
  bool Ativo() const override { return FTimer && FTimer->isActive(); }

private:
  QPointer<QTimer> FTimer;
};

class TVigiaQt : public Balanca::TVigia {
public:
  TVigiaQt(QObject* APai, int ADescritor, bool AEscrita, std::function<void()> ATratar)
      : FNotificador(new QSocketNotifier(
            ADescritor, AEscrita ? QSocketNotifier::Write : QSocketNotifier::Read, APai)) {
    QObject::connect(FNotificador, &QSocketNotifier::activated, FNotificador, std::move(ATratar));
  }
  ~TVigiaQt() override {
    // Disabled now because the deletion comes later, and the descriptor may be closed or reused in
    // between.
    if (FNotificador)
      FNotificador->setEnabled(false);
    Descartar(FNotificador);
  }

private:
  QPointer<QSocketNotifier> FNotificador;
};

} // namespace

std::unique_ptr<Balanca::TTemporizador>
TEventosQt::CriarTemporizador(std::string_view ANome, int AIntervaloMs, bool AUmaVez,
                              std::function<void()> ATratar) {
  return std::make_unique<TTemporizadorQt>(FPai, ANome, AIntervaloMs, AUmaVez, std::move(ATratar));
}

std::unique_ptr<Balanca::TVigia> TEventosQt::Vigiar(int ADescritor, bool AEscrita,
                                                    std::function<void()> ATratar) {
  return std::make_unique<TVigiaQt>(FPai, ADescritor, AEscrita, std::move(ATratar));
}

// Pending handlers run inside this call, so the caller's state may have changed when it returns.
void TEventosQt::ProcessarPendentes() {
  QCoreApplication::processEvents();
}
