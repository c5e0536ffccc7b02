#include "Agenda.h"

#include <algorithm>

namespace Balanca {

void TAgenda::Agendar(int AMs, std::function<void()> ATarefa) {
  Recolher();
  auto item = std::make_unique<TItem>();
  TItem* proprio = item.get();
  item->Tarefa = std::move(ATarefa);
  item->Temporizador =
      FEventos.CriarTemporizador("FAgenda", std::max(AMs, 0), true, [this, proprio] { Rodar(proprio); });
  item->Temporizador->Iniciar();
  FItens.push_back(std::move(item));
}

void TAgenda::Rodar(TItem* AItem) {
  if (AItem->Feito)
    return;
  AItem->Feito = true;
  TItem* anterior = FRodando;
  FRodando = AItem;
  const std::function<void()> tarefa = std::move(AItem->Tarefa);
  struct TRestaurar {
    TItem*& Rodando;
    TItem* Anterior;
    ~TRestaurar() { Rodando = Anterior; }
  } restaurar{FRodando, anterior};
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
