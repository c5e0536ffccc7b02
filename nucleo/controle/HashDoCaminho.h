#pragma once
// The name a control channel takes from its settings file's path: FNV-1a
// over the path's bytes, in 16 hexadecimal digits. Stable across builds,
// machines and systems, which std::hash is not, so that the tool and its
// client, built apart, meet at the same name.

#include <cstdint>
#include <string>
#include <string_view>

namespace Balanca {

inline std::string HashDoCaminho(std::string_view ACaminho) {
  std::uint64_t valor = 14695981039346656037ull;
  for (const char c : ACaminho) {
    valor ^= static_cast<unsigned char>(c);
    valor *= 1099511628211ull;
  }
  static constexpr char Hexa[] = "0123456789abcdef";
  std::string texto(16, '0');
  for (int i = 15; i >= 0; --i, valor >>= 4)
    texto[static_cast<std::size_t>(i)] = Hexa[valor & 0xF];
  return texto;
}

} // namespace Balanca
