#pragma once
// The control commands executed against the core: each drives it through
// the handler its control uses, so a face shows what the host gets.

#include "Cenario.h"
#include "Comportamento.h"
#include "LerGramas.h"
#include "TocadorDeCenario.h"
#include "Vocabulario.h"

#include <string>
#include <string_view>

namespace Balanca::Controle {

class TComandosDeControle {
public:
  explicit TComandosDeControle(TComportamento& AComportamento);

  // One command line without its line break; its output. Throws with the
  // message the default error box would show. "trafego" is the server's;
  // "aguardar" answers as "estado" does, balanca-controle doing the wait.
  std::string Executar(const std::string& ALinha);

  // Why ACommand cannot be a scenario's step ("" when it can): a state
  // command whose arguments hold.
  std::string ProblemaNoPasso(std::string_view AComando) const;

  // Scenario files larger than this are no hand-written scenario.
  static constexpr std::size_t TamanhoMaximoDoCenario = 4 * 1024 * 1024;

private:
  std::string Despachar(const TVerbete& AVerbete, const std::string& AArgumento);
  void ExecutarPasso(const TPassoDoCenario& APasso);
  std::string Falha(const std::string& AArgumento);
  std::string Estabilizar(const std::string& AArgumento);
  std::string Cenario(const std::string& AArgumento);
  std::string Peso(const std::string& AArgumento);
  std::string Monitorar(const std::string& AArgumento);
  std::string Porta(const std::string& AArgumento);
  std::string Estado() const;
  std::string Protocolo(const std::string& AArgumento);
  std::string Preco(const std::string& AArgumento);
  std::string EstadoDoModelo() const;
  std::string Leitura() const;
  // What "peso" and "estabilizar" take in the protocol in use.
  TLimiteDoPeso LimiteDoPeso() const;

  TComportamento& FComportamento;
  TTocadorDeCenario FTocador;
};

} // namespace Balanca::Controle
