/*
 * Runs a scenario against one start instant: Tocar executes what is already due, then each timer
 * firing runs the due steps through FExecutar and arms the timer again. Steps are timed from
 * FInicio, so a late firing does not shift the ones after it. Vencer and AgendarProximo use
 * FReproducao unchecked, so Tocar must fill it first.
 */
#include "TocadorDeCenario.h"

#include <algorithm>

namespace Balanca::Controle {

void TTocadorDeCenario::Tocar(std::string ANome, std::vector<TPassoDoCenario> APassos) {
  FAgenda.Cancelar();
  FReproducao.emplace(std::move(ANome), std::move(APassos));
  FParado = false;
  FInicio = std::chrono::steady_clock::now();
  Vencer();
}

void TTocadorDeCenario::Parar() {
  FAgenda.Cancelar();
  if (FReproducao && !FReproducao->Terminado())
    FParado = true;
}

std::string TTocadorDeCenario::Descrever() const {
  if (!FReproducao)
    return {};
  if (FParado)
    return FReproducao->Descrever() + " (parado)";
  return FReproducao->Descrever() + (FReproducao->Terminado() ? " (terminado)" : "");
}

void TTocadorDeCenario::Vencer() {
  using namespace std::chrono;
  const auto decorrido = duration_cast<milliseconds>(steady_clock::now() - FInicio).count();
  // Steps are state commands: none of them starts or stops a scenario.
  for (const TPassoDoCenario& passo :
       FReproducao->Vencidos(static_cast<unsigned long long>(std::max<long long>(decorrido, 0))))
    FExecutar(passo);
  AgendarProximo();
}

void TTocadorDeCenario::AgendarProximo() {
  using namespace std::chrono;
  const std::optional<unsigned long long> proximo = FReproducao->ProximoEm();
  if (!proximo)
    return;
  const auto decorrido = duration_cast<milliseconds>(steady_clock::now() - FInicio).count();
  // With a step at 5000 and 4980 elapsed, the wait is 20 ms; an overdue step gives a negative one,
  // raised to 0.
  const long long falta = static_cast<long long>(*proximo) - decorrido;
  FAgenda.Agendar(static_cast<int>(std::clamp<long long>(falta, 0, 24LL * 3600 * 1000)),
                  [this] { Vencer(); });
}

} // namespace Balanca::Controle
