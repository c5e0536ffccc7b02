#pragma once
// The control commands executed against the core: each drives it through
// the handler its control uses, so a face shows what the host gets.

#include "Comportamento.h"

#include <string>

namespace Balanca::Controle {

class TComandosDeControle {
public:
  explicit TComandosDeControle(TComportamento& AComportamento) : FComportamento(AComportamento) {}

  // One command line without its line break; its output. Throws with the
  // message the default error box would show. "trafego" is the server's.
  std::string Executar(const std::string& ALinha);

private:
  std::string Peso(const std::string& AArgumento);
  std::string Monitorar(const std::string& AArgumento);
  std::string Porta(const std::string& AArgumento);
  std::string Estado() const;
  std::string Protocolo(const std::string& AArgumento);
  std::string Preco(const std::string& AArgumento);
  std::string EstadoDoModelo() const;
  std::string Leitura() const;

  TComportamento& FComportamento;
};

} // namespace Balanca::Controle
