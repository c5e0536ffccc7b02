/*
 * Keeps one item, with its own timer, for each scheduled task. Rodar marks an item done before
 * running its task, and Recolher later frees the done items but spares the one in FRodando, so a
 * task can schedule another from inside its own call.
 */
#include "Agenda.h"

#include <algorithm>

namespace Balanca {

void TAgenda::Agendar(int AMs, std::function<void()> ATarefa) {
  AgendarPara(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(AMs, 0)),
              std::move(ATarefa));
}

void TAgenda::AgendarPara(std::chrono::steady_clock::time_point AVence,
                          std::function<void()> ATarefa) {
  using namespace std::chrono;
  Recolher();
  auto item = std::make_unique<TItem>();
  // FItens may move its pointers as it grows, but the item itself stays put, so the callback can
  // hold its address.
  TItem* proprio = item.get();
  item->Tarefa = std::move(ATarefa);
  item->Vence = AVence;
  // Rounded up: a timer of whole milliseconds never falls before AVence.
  const auto falta = ceil<milliseconds>(AVence - steady_clock::now()).count();
  // A wait over 24 hours is cut: for 30 hours the timer fires after 24, and Rodar schedules the
  // remaining 6.
  const int ms = static_cast<int>(std::clamp<long long>(falta, 0, 24LL * 3600 * 1000));
  item->Temporizador =
      FEventos.CriarTemporizador("FAgenda", ms, true, [this, proprio] { Rodar(proprio); });
  item->Temporizador->Iniciar();
  FItens.push_back(std::move(item));
}

void TAgenda::Rodar(TItem* AItem) {
  if (AItem->Feito)
    return;
  AItem->Feito = true;
  // This item stays until its call is over, whatever the call schedules.
  TItem* anterior = FRodando;
  FRodando = AItem;
  struct TRestaurar {
    TItem*& Rodando;
    TItem* Anterior;
    ~TRestaurar() { Rodando = Anterior; }
  } restaurar{FRodando, anterior};
  std::function<void()> tarefa = std::move(AItem->Tarefa);
  // Fired too early: a new item takes the task over, and this one, already done, is freed later.
  if (std::chrono::steady_clock::now() < AItem->Vence)
    return AgendarPara(AItem->Vence, std::move(tarefa));
  tarefa();
}

void TAgenda::Cancelar() {
  for (const auto& item : FItens) {
    item->Feito = true;
    item->Temporizador->Parar();
  }
  Recolher();
}

bool TAgenda::Vazia() const {
  return std::ranges::all_of(FItens, [](const auto& AItem) { return AItem->Feito; });
}

void TAgenda::Recolher() {
  std::erase_if(FItens, [this](const auto& AItem) {
    return AItem->Feito && AItem.get() != FRodando;
  });
}

} // namespace Balanca
