#pragma once
// The probe's output with its one varying part fixed, for the tests that run
// the real program on Linux and under Wine.

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

namespace Balanca::Testes {

// The time varies from run to run; everything else on a line is fixed, so
// "| 12 ms" at a line's end becomes "| T ms".
inline std::string TrocarTempo(const std::string& ASaida) {
  std::string resultado;
  std::istringstream linhas(ASaida);
  for (std::string linha; std::getline(linhas, linha);) {
    const auto barra = linha.rfind("| ");
    const std::string_view tempo = std::string_view(linha).substr(barra + 2);
    const bool ehTempo =
        barra != std::string::npos && tempo.ends_with(" ms") && tempo.size() > 3 &&
        std::all_of(tempo.begin(), tempo.end() - 3, [](char c) { return c >= '0' && c <= '9'; });
    resultado += (ehTempo ? linha.substr(0, barra) + "| T ms" : linha) + "\n";
  }
  return resultado;
}

} // namespace Balanca::Testes
