/*
 * Runs timers and descriptor watches from a single poll() call on one thread of control. The loop
 * and the handles it gives out share one state object: handles change entries there by number, and
 * each turn of Rodar reads them to choose how long to wait and what to call. A timer does nothing
 * until its handle's Iniciar, while a watch counts from the next turn after Vigiar. Destroying a
 * handle ends its timer or watch.
 */
#include "EventosPoll.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

#include <poll.h>

namespace Balanca {

using TRelogio = std::chrono::steady_clock;

// Timers and watches by number: a handle that goes away, even from inside
// its own call, only erases its number, and the turn skips what is gone.
struct TEventosPoll::TEstado {
  struct TTimer {
    std::chrono::milliseconds Intervalo;
    bool UmaVez = false;
    bool Ativo = false;
    TRelogio::time_point Proximo;
    std::function<void()> Tratar;
  };
  struct TObservado {
    int Descritor = -1;
    bool Escrita = false;
    std::function<void()> Tratar;
  };
  std::map<int, TTimer> Timers;
  std::map<int, TObservado> Vigias;
  // Shared by both maps and only ever incremented, so a number left over from an erased entry
  // cannot match a newer one.
  int Proximo = 1;
  bool Saindo = false;
  int Status = 0;
};

namespace {

class TTemporizadorPoll : public TTemporizador {
public:
  TTemporizadorPoll(std::weak_ptr<TEventosPoll::TEstado> AEstado, int ANumero)
      : FEstado(std::move(AEstado)), FNumero(ANumero) {}
  ~TTemporizadorPoll() override {
    // The handle holds the state weakly, so it may outlive the loop; there is then nothing left to
    // erase.
    if (auto estado = FEstado.lock())
      estado->Timers.erase(FNumero);
  }
  void Iniciar() override {
    // Starting an active timer keeps its due time; to count the interval afresh, call Parar first.
    if (auto* timer = Timer(); timer && !timer->Ativo) {
      timer->Ativo = true;
      timer->Proximo = TRelogio::now() + timer->Intervalo;
    }
  }
  void Parar() override {
    if (auto* timer = Timer())
      timer->Ativo = false;
  }
  bool Ativo() const override {
    const auto estado = FEstado.lock();
    if (!estado)
      return false;
    const auto achado = estado->Timers.find(FNumero);
    return achado != estado->Timers.end() && achado->second.Ativo;
  }

private:
  // The pointer aims into the map and does not keep the state alive: use it at once and don't
  // store it.
  TEventosPoll::TEstado::TTimer* Timer() {
    const auto estado = FEstado.lock();
    if (!estado)
      return nullptr;
    const auto achado = estado->Timers.find(FNumero);
    return achado == estado->Timers.end() ? nullptr : &achado->second;
  }
  std::weak_ptr<TEventosPoll::TEstado> FEstado;
  int FNumero;
};

class TVigiaPoll : public TVigia {
public:
  TVigiaPoll(std::weak_ptr<TEventosPoll::TEstado> AEstado, int ANumero)
      : FEstado(std::move(AEstado)), FNumero(ANumero) {}
  ~TVigiaPoll() override {
    if (auto estado = FEstado.lock())
      estado->Vigias.erase(FNumero);
  }

private:
  std::weak_ptr<TEventosPoll::TEstado> FEstado;
  int FNumero;
};

} // namespace

TEventosPoll::TEventosPoll() : FEstado(std::make_shared<TEstado>()) {}

TEventosPoll::~TEventosPoll() = default;

std::unique_ptr<TTemporizador> TEventosPoll::CriarTemporizador(std::string_view, int AIntervaloMs,
                                                               bool AUmaVez,
                                                               std::function<void()> ATratar) {
  const int numero = FEstado->Proximo++;
  TEstado::TTimer timer;
  timer.Intervalo = std::chrono::milliseconds(AIntervaloMs);
  timer.UmaVez = AUmaVez;
  timer.Tratar = std::move(ATratar);
  FEstado->Timers.emplace(numero, std::move(timer));
  return std::make_unique<TTemporizadorPoll>(FEstado, numero);
}

std::unique_ptr<TVigia> TEventosPoll::Vigiar(int ADescritor, bool AEscrita,
                                             std::function<void()> ATratar) {
  const int numero = FEstado->Proximo++;
  FEstado->Vigias.emplace(numero, TEstado::TObservado{ADescritor, AEscrita, std::move(ATratar)});
  return std::make_unique<TVigiaPoll>(FEstado, numero);
}

void TEventosPoll::ProcessarPendentes() {
  Rodar(0);
}

// Saindo is tested between turns, so the calls still due in the turn that called Sair run before
// this returns. It is not reset: Sair before Executar means no turn runs.
int TEventosPoll::Executar() {
  while (!FEstado->Saindo)
    Rodar(-1);
  return FEstado->Status;
}

void TEventosPoll::Sair(int AStatus) {
  FEstado->Saindo = true;
  FEstado->Status = AStatus;
}

void TEventosPoll::Rodar(int AEsperaMaximaMs) {
  using namespace std::chrono;
  // Kept alive for the turn: a call may destroy the loop's owner's parts.
  const std::shared_ptr<TEstado> estado = FEstado;
  auto agora = TRelogio::now();
  int espera = AEsperaMaximaMs;
  for (const auto& [numero, timer] : estado->Timers)
    if (timer.Ativo) {
      // The cast drops the fraction, so one is added to avoid waking just before the due time: 4.7
      // ms left gives 4, then a wait of 5. An overdue timer gives 0, and one beyond a minute
      // merely costs an extra turn with nothing due.
      const auto falta = duration_cast<milliseconds>(timer.Proximo - agora).count();
      const int ate = static_cast<int>(std::clamp<long long>(falta + 1, 0, 60000));
      espera = espera < 0 ? ate : std::min(espera, ate);
    }
  std::vector<pollfd> descritores;
  std::vector<int> numeros;
  for (const auto& [numero, vigia] : estado->Vigias) {
    descritores.push_back({vigia.Descritor, short(vigia.Escrita ? POLLOUT : POLLIN), 0});
    numeros.push_back(numero);
  }
  // A signal cuts the wait short but the turn goes on: due timers still run, and revents are all
  // zero.
  if (::poll(descritores.data(), descritores.size(), espera) < 0 && errno != EINTR)
    return;

  agora = TRelogio::now();
  // Numbers are gathered before any call, since a call may add or erase timers and upset a walk
  // over the map.
  std::vector<int> vencidos;
  for (const auto& [numero, timer] : estado->Timers)
    if (timer.Ativo && timer.Proximo <= agora)
      vencidos.push_back(numero);
  for (const int numero : vencidos) {
    const auto achado = estado->Timers.find(numero);
    if (achado == estado->Timers.end() || !achado->second.Ativo)
      continue;
    TEstado::TTimer& timer = achado->second;
    // The timer is settled before its call, so an Iniciar or Parar made inside it stands. Missed
    // periods don't pile up: with a 100 ms interval due at 1000 and reached at 1250, there is one
    // call and the next is due at 1350.
    if (timer.UmaVez)
      timer.Ativo = false;
    else
      timer.Proximo = agora + timer.Intervalo;
    const std::function<void()> tratar = timer.Tratar; // it may go while it runs
    tratar();
  }
  for (std::size_t i = 0; i < descritores.size(); ++i) {
    // Errors and hang-ups set revents too, so a watch may be called with nothing to read or write.
    if (descritores[i].revents == 0)
      continue;
    const auto achada = estado->Vigias.find(numeros[i]);
    if (achada == estado->Vigias.end())
      continue;
    const std::function<void()> tratar = achada->second.Tratar;
    tratar();
  }
}

} // namespace Balanca
