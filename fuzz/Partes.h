#pragma once
// Splits a fuzz input into fields at the unit separator byte (0x1F), so that
// the seeds stay readable: "CONFIG\x1fPortaComunicacao\x1f[CONFIG]...".
// Missing fields are empty; the last field takes the rest, separators and all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t N>
std::array<std::string_view, N> Partes(const std::uint8_t* ADados, std::size_t ATamanho) {
  std::string_view resto(reinterpret_cast<const char*>(ADados), ATamanho);
  std::array<std::string_view, N> partes{};
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const std::size_t fim = resto.find('\x1f');
    if (fim == std::string_view::npos) {
      partes[i] = resto;
      return partes;
    }
    partes[i] = resto.substr(0, fim);
    resto.remove_prefix(fim + 1);
  }
  partes[N - 1] = resto;
  return partes;
}
