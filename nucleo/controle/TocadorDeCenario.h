#pragma once
// Plays a scenario's steps at their times on the face's event loop: a timer
// for the next step only, so a long scenario costs nothing between steps
// and a new one (or "cenario parar") stops it at once. Steps due together
// run a few at a turn, so that the loop goes on answering meanwhile.

#include "Agenda.h"
#include "Cenario.h"
#include "Eventos.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Balanca::Controle {

class TTocadorDeCenario {
public:
  // AExecutar runs one step; what it raises is its own to report.
  using TExecutar = std::function<void(const TPassoDoCenario&)>;
  TTocadorDeCenario(TEventos& AEventos, TExecutar AExecutar)
      : FAgenda(AEventos), FExecutar(std::move(AExecutar)) {}

  // Stops the one playing, if any, and starts APassos from now.
  void Tocar(std::string ANome, std::vector<TPassoDoCenario> APassos);
  void Parar();
  // "FILE passo K de N" while it plays, "... (terminado)" or "...
  // (parado)" after; "" before any.
  std::string Descrever() const;

private:
  void Vencer();
  void AgendarProximo();
  unsigned long long MsDesdeOInicio() const;

  TAgenda FAgenda;
  TExecutar FExecutar;
  std::optional<TReproducaoDoCenario> FReproducao;
  std::chrono::steady_clock::time_point FInicio;
  bool FParado = false;
};

} // namespace Balanca::Controle
