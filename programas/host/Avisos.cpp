/*
 * Writes prefixed warnings to standard error; AvisarUmaVez remembers each kind already given and
 * drops its repeats.
 */
#include "Avisos.h"

#include <bitset>
#include <iostream>

namespace Balanca::Host {

void Avisar(const std::string& AMensagem) {
  std::cerr << "balanca-host: " << AMensagem << std::endl;
}

void AvisarUmaVez(EAviso AAviso, const std::string& AMensagem) {
  // Holds kinds 0 to 7; test throws std::out_of_range beyond that.
  static std::bitset<8> jaAvisados;
  const auto indice = static_cast<std::size_t>(AAviso);
  if (jaAvisados.test(indice))
    return;
  jaAvisados.set(indice);
  Avisar(AMensagem);
}

} // namespace Balanca::Host
