#include "TocadorDeCenario.h"

#include <algorithm>

namespace Balanca::Controle {

void TTocadorDeCenario::Tocar(std::string ANome, std::vector<TPassoDoCenario> APassos) {
  Preparar(std::move(ANome), std::move(APassos));
  Comecar();
}

void TTocadorDeCenario::Preparar(std::string ANome, std::vector<TPassoDoCenario> APassos) {
  FAgenda.Cancelar();
  FReproducao.emplace(std::move(ANome), std::move(APassos));
  FParado = false;
  FAvisado = false;
  FAguardando = true;
  FPedidos = 0;
}

void TTocadorDeCenario::Comecar() {
  if (!FReproducao || !FAguardando)
    return;
  FAguardando = false;
  FInicio = std::chrono::steady_clock::now();
  Vencer();
}

void TTocadorDeCenario::PedidoChegou() {
  if (!FReproducao || FAguardando || FParado || FReproducao->Terminado())
    return;
  ++FPedidos;
  for (const TPassoDoCenario& passo : FReproducao->VencidosNoPedido(FPedidos))
    FExecutar(passo);
  AvisarSeTerminou();
}

void TTocadorDeCenario::AvisarSeTerminou() {
  if (FAvisado || !FReproducao || FParado || !FReproducao->Terminado())
    return;
  FAvisado = true;
  if (FAoTerminar)
    FAoTerminar();
}

void TTocadorDeCenario::Parar() {
  FAgenda.Cancelar();
  FAguardando = false;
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

namespace {

// Steps due together run for about this long at most in one turn of the
// event loop, a few at a time, so that a request or a command waits no
// longer than that however many steps fall due at once. The rest run at the
// next turns, in order.
constexpr auto TempoPorVez = std::chrono::milliseconds(4);
constexpr std::size_t PassosDeUmaVez = 16;

} // namespace

unsigned long long TTocadorDeCenario::MsDesdeOInicio() const {
  using namespace std::chrono;
  const auto decorrido = duration_cast<milliseconds>(steady_clock::now() - FInicio).count();
  return static_cast<unsigned long long>(std::max<long long>(decorrido, 0));
}

void TTocadorDeCenario::Vencer() {
  const auto fim = std::chrono::steady_clock::now() + TempoPorVez;
  const unsigned long long agora = MsDesdeOInicio();
  for (;;) {
    // Steps are state commands: none of them starts or stops a scenario.
    const std::vector<TPassoDoCenario> passos = FReproducao->Vencidos(agora, PassosDeUmaVez);
    for (const TPassoDoCenario& passo : passos)
      FExecutar(passo);
    if (passos.size() < PassosDeUmaVez || std::chrono::steady_clock::now() >= fim)
      break;
  }
  AgendarProximo();
  AvisarSeTerminou();
}

void TTocadorDeCenario::AgendarProximo() {
  const std::optional<unsigned long long> proximo = FReproducao->ProximoEm();
  if (!proximo)
    return;
  // Both are within a day (MsMaximoDoPasso) of the start: no overflow, and
  // a timer holds the wait.
  const unsigned long long agora = MsDesdeOInicio();
  const unsigned long long falta = *proximo > agora ? *proximo - agora : 0;
  FAgenda.Agendar(static_cast<int>(std::min(falta, MsMaximoDoPasso)), [this] { Vencer(); });
}

} // namespace Balanca::Controle
