#include "Relogio.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Balanca {

namespace {

// localtime_r, unlike localtime, does not look at the zone file again once
// tzset has read it: one read per run instead of one per line.
void LerFusoUmaVez() {
  static const bool lido = [] {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
    return true;
  }();
  (void)lido;
}

std::tm HoraLocal(std::time_t ASegundos) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &ASegundos);
#else
  localtime_r(&ASegundos, &local);
#endif
  return local;
}

} // namespace

std::string CarimboDeTempo(char ASeparador) {
  using namespace std::chrono;
  LerFusoUmaVez();
  const auto agora = system_clock::now();
  const std::tm local = HoraLocal(system_clock::to_time_t(agora));
  const auto milissegundos = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
  char texto[48];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, ASeparador, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(milissegundos));
  return texto;
}

} // namespace Balanca
