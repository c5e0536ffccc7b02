#pragma once
// What the host asks for in the bytes that reach an immediate monitor: each
// request byte of the protocol is a weight request, in the order it came;
// with the priced protocol a price write (STX, six digits, ETX) is one too,
// even when the driver hands it over in two chunks.

#include "Protocolos.h"

#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

struct TPedidoDoHost {
  enum class TTipo { Peso, Preco };
  TTipo Tipo = TTipo::Peso;
  long long PrecoPorKg = 0; // with Preco, in centavos
};

class TLeitorDePedidos {
public:
  std::vector<TPedidoDoHost> Ler(TProtocolo AProtocolo, std::string_view ADados);
  // A price write has begun and waits for the rest of its bytes.
  bool EscritaEmCurso() const { return !FEscrita.empty(); }

private:
  // False when AByte cannot continue the price write begun.
  bool Continuar(char AByte, std::vector<TPedidoDoHost>& APedidos);

  std::string FEscrita;
};

} // namespace Balanca
