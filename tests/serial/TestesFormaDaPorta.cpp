// The forms of a port the tool makes itself, as a "PORTAS" entry writes them.

#include "FormaDaPorta.h"

#include <gtest/gtest.h>

namespace {

using namespace Balanca;

TEST(FormaDaPorta, CadaEntradaLidaOuRecusada) {
  const struct {
    const char* entrada;
    bool valida;
    TTipoDePortaPropria tipo;
    const char* endereco; // or the path of pty:
    unsigned porta;
  } casos[] = {
      {"pty:portas/balanca", true, TTipoDePortaPropria::Pty, "portas/balanca", 0},
      {"pty:", false, {}, "", 0},
      {"tcp://:4001", true, TTipoDePortaPropria::Tcp, "127.0.0.1", 4001}, // loopback unless written
      {"tcp://0.0.0.0:4001", true, TTipoDePortaPropria::Tcp, "0.0.0.0", 4001},
      {"rfc2217://192.168.0.10:65535", true, TTipoDePortaPropria::Rfc2217, "192.168.0.10", 65535},
      {"tcp://[::1]:1", true, TTipoDePortaPropria::Tcp, "::1", 1},
      {"tcp://::1:4001", false, {}, "", 0}, // IPv6 only in brackets
      {"tcp://:0", false, {}, "", 0},
      {"tcp://:65536", false, {}, "", 0},
      {"tcp://:40x1", false, {}, "", 0},
      {"tcp://4001", false, {}, "", 0},
      {"tcp://localhost:4001", false, {}, "", 0}, // no name lookups
      {"tcp://256.1.1.1:4001", false, {}, "", 0},
      {"tcp://1.2.3:4001", false, {}, "", 0},
      {"tcp://[::1:4001", false, {}, "", 0},
      {"rfc2217://", false, {}, "", 0},
  };
  for (const auto& caso : casos) {
    EXPECT_TRUE(EhPortaPropria(caso.entrada)) << caso.entrada;
    const auto forma = LerFormaDaPorta(caso.entrada);
    ASSERT_EQ(forma.has_value(), caso.valida) << caso.entrada;
    // A refused entry has no form to compare; the other columns of its row are only fillers.
    if (!forma)
      continue;
    EXPECT_EQ(forma->Tipo, caso.tipo) << caso.entrada;
    // A pty keeps its text in Caminho and the network forms in Endereco, so the one column is
    // compared with whichever the type uses.
    EXPECT_EQ(forma->Tipo == TTipoDePortaPropria::Pty ? forma->Caminho : forma->Endereco,
              caso.endereco)
        << caso.entrada;
    EXPECT_EQ(forma->Porta, caso.porta) << caso.entrada;
  }
  // The prefix counts only at the very start and in lower case.
  for (const char* dispositivo : {"/dev/ttyS0", "portas/pty:a", "TCP://:4001", ""})
    EXPECT_FALSE(EhPortaPropria(dispositivo)) << dispositivo;
}

} // namespace
