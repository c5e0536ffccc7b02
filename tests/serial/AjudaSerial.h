#pragma once
// What the serial layer's tests share: catching the layer's error, opening a
// port the way the window does, and running a step in another process.

#include "BlockSerial.h"
#include "ParVirtual.h"

#include <functional>
#include <optional>
#include <string>

namespace Balanca::Testes {

// The error AAcao raised, or nothing when it raised none.
template <class TAcao> std::optional<ESynaSerError> ErroDe(TAcao&& AAcao) {
  try {
    AAcao();
  } catch (const ESynaSerError& erro) {
    return erro;
  }
  return std::nullopt;
}

// "Communication error <ACodigo>: <ATexto> (<ACaminho>)", written out here
// and not built by the code under test.
std::string MensagemEsperada(const char* ACodigo, const char* ATexto, const std::string& ACaminho);

// Connect and Config(9600, 8, 'N', 0, false, false) with every failure raised,
// as the window opens its port.
void AbrirComoBalanca(TBlockSerial& ASerial, const std::string& ACaminho);

// Runs AAcao in a child process and gives its result (0..255); -1 when the
// child died or had to be stopped after the generous limit.
int ResultadoEmOutroProcesso(const std::function<int()>& AAcao);

// The result a child gives for "the port was opened"; any other value is the
// error code of a refused Connect (or 255 for an unexpected failure).
inline constexpr int PortaAberta = 0;
int TentarAbrir(const std::string& ACaminho);

} // namespace Balanca::Testes
