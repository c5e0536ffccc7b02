#pragma once
// What waits for a moment of its own, in the order of those moments, with
// one timer for the earliest however many wait: the replies the fault
// "atraso" holds back. A timer each would cost a burst of a million
// requests a million timers, and the event loop all its time. Items alike
// that fall due within a millisecond of each other are kept as one entry
// with a count, so such a burst, read 4 KiB at a time, is a few hundred
// entries. An item never runs before its moment; one of a group may run up
// to that millisecond late.

#include "Agenda.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace Balanca {

template <class TItem>
class TFilaDeAdiadas {
public:
  using TInstante = std::chrono::steady_clock::time_point;

  // AVencido runs on the face's loop for each item once due, in order; at
  // most LoteMaximo in one turn of the loop, so that whatever else waits
  // (a command, a request) takes its turn between them.
  TFilaDeAdiadas(TEventos& AEventos, std::function<void(const TItem&)> AVencido)
      : FAgenda(AEventos), FVencido(std::move(AVencido)) {}

  void Acrescentar(TInstante AVence, TItem AItem) {
    if (!FEntradas.empty() && FEntradas.back().Item == AItem && AVence >= FEntradas.back().Vence &&
        AVence - FEntradas.back().Vence <= std::chrono::milliseconds(1)) {
      FEntradas.back().Vence = AVence;
      ++FEntradas.back().Quantos;
    } else {
      // Almost always at the end: the delay rarely shrinks between two
      // requests.
      auto lugar = FEntradas.end();
      while (lugar != FEntradas.begin() && std::prev(lugar)->Vence > AVence)
        --lugar;
      FEntradas.insert(lugar, TEntrada{AVence, std::move(AItem), 1});
    }
    ++FQuantos;
    Armar();
  }

  // How many items wait.
  std::size_t Quantos() const { return FQuantos; }

  // Nothing waiting runs any more.
  void Cancelar() {
    FAgenda.Cancelar();
    FArmadaPara.reset();
    FEntradas.clear();
    FQuantos = 0;
  }

  static constexpr std::size_t LoteMaximo = 4096;

private:
  struct TEntrada {
    TInstante Vence;
    TItem Item;
    std::size_t Quantos;
  };

  void Vencer() {
    FArmadaPara.reset();
    const TInstante agora = std::chrono::steady_clock::now();
    for (std::size_t feitos = 0; feitos < LoteMaximo && !FEntradas.empty() &&
                                 FEntradas.front().Vence <= agora;
         ++feitos) {
      // A copy: the call may cancel everything.
      const TItem item = FEntradas.front().Item;
      if (--FEntradas.front().Quantos == 0)
        FEntradas.pop_front();
      --FQuantos;
      FVencido(item);
    }
    Armar();
  }

  // One timer, for the earliest entry; at once when some are due already.
  void Armar() {
    if (FEntradas.empty())
      return;
    const TInstante vence = FEntradas.front().Vence;
    if (FArmadaPara && *FArmadaPara <= vence)
      return;
    FAgenda.Cancelar();
    FArmadaPara = vence;
    FAgenda.AgendarPara(vence, [this] { Vencer(); });
  }

  TAgenda FAgenda;
  std::function<void(const TItem&)> FVencido;
  std::deque<TEntrada> FEntradas;
  std::size_t FQuantos = 0;
  std::optional<TInstante> FArmadaPara;
};

} // namespace Balanca
