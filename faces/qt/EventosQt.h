#pragma once
// The core's events delivered by Qt's event loop: a QTimer per timer and a
// QSocketNotifier per watched descriptor, all children of one object (the
// window), so that they go with it.

#include "Eventos.h"

class QObject;

class TEventosQt : public Balanca::TEventos {
public:
  explicit TEventosQt(QObject* APai) : FPai(APai) {}

  std::unique_ptr<Balanca::TTemporizador> CriarTemporizador(std::string_view ANome,
                                                            int AIntervaloMs, bool AUmaVez,
                                                            std::function<void()> ATratar) override;
  std::unique_ptr<Balanca::TVigia> Vigiar(int ADescritor, bool AEscrita,
                                          std::function<void()> ATratar) override;
  void ProcessarPendentes() override;

private:
  QObject* FPai;
};
