// The agenda on a face whose timers the test fires by hand: work never runs
// before its time, even when a timer fires early, as Qt's coarse timers do;
// cancelled work never runs; a timer is never destroyed inside its own call.

#include "Agenda.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace Balanca;
using namespace std::chrono_literals;

namespace {

class TEventosManuais : public TEventos {
public:
  struct TTimer {
    int Intervalo = 0;
    bool Ativo = false;
    bool Vivo = true;
    std::function<void()> Tratar;
  };

  class TTemporizadorManual : public TTemporizador {
  public:
    explicit TTemporizadorManual(std::shared_ptr<TTimer> ATimer) : FTimer(std::move(ATimer)) {}
    ~TTemporizadorManual() override { FTimer->Vivo = false; }
    void Iniciar() override { FTimer->Ativo = true; }
    void Parar() override { FTimer->Ativo = false; }
    bool Ativo() const override { return FTimer->Ativo; }

  private:
    std::shared_ptr<TTimer> FTimer;
  };

  std::unique_ptr<TTemporizador> CriarTemporizador(std::string_view, int AIntervaloMs, bool,
                                                   std::function<void()> ATratar) override {
    auto timer = std::make_shared<TTimer>();
    timer->Intervalo = AIntervaloMs;
    timer->Tratar = std::move(ATratar);
    Timers.push_back(timer);
    return std::make_unique<TTemporizadorManual>(timer);
  }
  std::unique_ptr<TVigia> Vigiar(int, bool, std::function<void()>) override { return nullptr; }
  void ProcessarPendentes() override {}

  // Fires the timer at AIndice as a face would, however early; whether it
  // was still alive when its call ended.
  bool Disparar(std::size_t AIndice) {
    const std::shared_ptr<TTimer> timer = Timers.at(AIndice);
    if (!timer->Vivo || !timer->Ativo)
      return true;
    timer->Ativo = false;
    const auto tratar = timer->Tratar;
    tratar();
    return timer->Vivo;
  }

  std::vector<std::shared_ptr<TTimer>> Timers;
};

TEST(Agenda, TimerAdiantadoNaoAdiantaOTrabalho) {
  TEventosManuais eventos;
  TAgenda agenda(eventos);
  const auto inicio = std::chrono::steady_clock::now();
  int feitos = 0;
  agenda.Agendar(200, [&] { ++feitos; });
  ASSERT_EQ(eventos.Timers.size(), 1U);
  EXPECT_EQ(eventos.Timers[0]->Intervalo, 200);

  // Fired at once: far too early. It waits for the rest, on a new timer.
  EXPECT_TRUE(eventos.Disparar(0)) << "destroyed inside its own call";
  EXPECT_EQ(feitos, 0);
  ASSERT_EQ(eventos.Timers.size(), 2U);
  EXPECT_GT(eventos.Timers[1]->Intervalo, 0);
  EXPECT_LE(eventos.Timers[1]->Intervalo, 200);
  EXPECT_FALSE(agenda.Vazia());

  while (std::chrono::steady_clock::now() - inicio < 200ms)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(eventos.Disparar(1));
  EXPECT_EQ(feitos, 1);
  EXPECT_TRUE(agenda.Vazia());
}

TEST(Agenda, CanceladoNaoRodaMesmoSeOTimerDisparar) {
  TEventosManuais eventos;
  TAgenda agenda(eventos);
  int feitos = 0;
  agenda.Agendar(0, [&] { ++feitos; });
  agenda.Cancelar();
  EXPECT_TRUE(eventos.Disparar(0));
  EXPECT_EQ(feitos, 0);
  EXPECT_TRUE(agenda.Vazia());
}

TEST(Agenda, TrabalhoQueAgendaOutroNaoDestroiOProprioTimer) {
  TEventosManuais eventos;
  TAgenda agenda(eventos);
  int feitos = 0;
  agenda.Agendar(0, [&] {
    ++feitos;
    agenda.Agendar(0, [&] { ++feitos; });
  });
  EXPECT_TRUE(eventos.Disparar(0)) << "destroyed inside its own call";
  ASSERT_EQ(eventos.Timers.size(), 2U);
  EXPECT_TRUE(eventos.Disparar(1));
  EXPECT_EQ(feitos, 2);
}

} // namespace
