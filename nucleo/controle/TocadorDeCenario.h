#pragma once
// Plays a scenario's steps on the face's event loop: timed steps at their
// times, a timer for the next one only, so a long scenario costs nothing
// between steps and a new one (or "cenario parar") stops it at once; timed
// steps due together run a few at a turn, so that the loop goes on
// answering meanwhile. Request steps run as their request arrives, all of
// them before it is answered.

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

  // Stops the one playing, if any, and starts APassos from now: its clock
  // and its count of requests start here.
  void Tocar(std::string ANome, std::vector<TPassoDoCenario> APassos);
  // The same in two halves, for a scenario that waits for the port
  // (--cenario): Preparar stops the one playing and holds APassos, none
  // run and no request counted, until Comecar starts them from then.
  void Preparar(std::string ANome, std::vector<TPassoDoCenario> APassos);
  void Comecar();
  void Parar();
  // A request has arrived and is about to be answered: the steps waiting
  // for it run now.
  void PedidoChegou();
  // Runs once each scenario started has run its last step (not when it is
  // stopped), after that step.
  void AoTerminar(std::function<void()> AAviso) { FAoTerminar = std::move(AAviso); }
  // "FILE passo K de N" while it plays or waits to begin (K 0), "...
  // (terminado)" or "... (parado)" after; "" before any.
  std::string Descrever() const;

private:
  void Vencer();
  void AgendarProximo();
  void AvisarSeTerminou();
  unsigned long long MsDesdeOInicio() const;

  TAgenda FAgenda;
  TExecutar FExecutar;
  std::optional<TReproducaoDoCenario> FReproducao;
  std::chrono::steady_clock::time_point FInicio;
  unsigned long long FPedidos = 0; // since the start
  bool FParado = false;
  bool FAguardando = false; // prepared, not begun
  bool FAvisado = false;
  std::function<void()> FAoTerminar;
};

} // namespace Balanca::Controle
