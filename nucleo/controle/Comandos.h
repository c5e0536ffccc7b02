#pragma once
// The control commands executed against the core: each drives it through
// the handler its control uses, so a face shows what the host gets.

#include "Cenario.h"
#include "Comportamento.h"
#include "LerGramas.h"
#include "TocadorDeCenario.h"
#include "Vocabulario.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca::Controle {

class TComandosDeControle {
public:
  explicit TComandosDeControle(TComportamento& AComportamento);
  ~TComandosDeControle();
  TComandosDeControle(const TComandosDeControle&) = delete;
  TComandosDeControle& operator=(const TComandosDeControle&) = delete;

  // One command line without its line break; its output. Throws with the
  // message the default error box would show. "trafego" is the server's;
  // "aguardar" answers as "estado" does, balanca-controle doing the wait.
  std::string Executar(const std::string& ALinha);

  // Why ACommand cannot be a scenario's step ("" when it can): a state
  // command whose arguments hold.
  std::string ProblemaNoPasso(std::string_view AComando) const;
  // The same against ALimite, before any protocol is in use.
  static std::string ProblemaNoPassoAte(std::string_view AComando, const TLimiteDoPeso& ALimite);

  // Scenario files larger than this are no hand-written scenario.
  static constexpr std::size_t TamanhoMaximoDoCenario = 4 * 1024 * 1024;

  // The steps of the scenario file ACaminho, read and checked whole; throws
  // EFilerError naming the file, the line and why, and nothing else.
  // ALimite: the weight a step may set; at start, before the protocol is in
  // use, the most any protocol carries (a step past the protocol's own
  // limit then fails when it runs, and is logged).
  static std::vector<TPassoDoCenario> LerArquivoDeCenario(const std::string& ACaminho,
                                                          const TLimiteDoPeso& ALimite =
                                                              LimiteDeTodosOsProtocolos());
  static TLimiteDoPeso LimiteDeTodosOsProtocolos();
  // Plays APassos from the first moment monitoring is on and the port open
  // (--cenario), unless a scenario is started before that.
  void TocarQuandoPronta(std::string ACaminho, std::vector<TPassoDoCenario> APassos);
  // Runs each time a scenario has run its last step.
  void AoTerminarCenario(std::function<void()> AAviso) { FTocador.AoTerminar(std::move(AAviso)); }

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
