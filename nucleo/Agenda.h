#pragma once
// Work to run once, a given number of milliseconds from now, on the face's
// event loop: a timer made for each, since a timer's interval is fixed when
// it is made. Nothing here waits, and a timer is never destroyed inside its
// own call. A face's timer may fire a little early (Qt's coarse timers do,
// by up to 5 %): the work then waits for the rest, never running before
// its time.

#include "Eventos.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Balanca {

class TAgenda {
public:
  explicit TAgenda(TEventos& AEventos) : FEventos(AEventos) {}

  void Agendar(int AMs, std::function<void()> ATarefa);
  void AgendarPara(std::chrono::steady_clock::time_point AVence, std::function<void()> ATarefa);
  // Nothing scheduled runs any more.
  void Cancelar();
  bool Vazia() const;

private:
  struct TItem {
    std::unique_ptr<TTemporizador> Temporizador;
    std::function<void()> Tarefa;
    std::chrono::steady_clock::time_point Vence;
    bool Feito = false;
  };
  void Rodar(TItem* AItem);
  void Recolher();

  TEventos& FEventos;
  std::vector<std::unique_ptr<TItem>> FItens;
  // The item whose call runs now: it stays until that call is over.
  TItem* FRodando = nullptr;
};

} // namespace Balanca
