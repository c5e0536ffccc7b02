#pragma once
// "aguardar": balanca-controle waits, for a bounded time, until what a
// pipeline needs holds: the tool of a settings file runs with monitoring on
// and its port open, the scenario started last has run its last step, or N
// requests have been answered. It gives up at once when waiting cannot help
// (the tool has ended, a port that is no serial line, a scenario stopped).

#include <optional>
#include <string>
#include <vector>

namespace Balanca::Controle {

inline constexpr int SegundosPadraoDeAguardar = 10;
// An hour is already far beyond what a pipeline waits for a scale.
inline constexpr int SegundosMaximosDeAguardar = 3600;

struct TPedidoDeAguardar {
  enum class TAlvo { Pronta, Cenario, Pedidos };
  TAlvo Alvo = TAlvo::Pronta;
  unsigned long long Pedidos = 0; // with Pedidos
  int Segundos = SegundosPadraoDeAguardar;
};

// The words after "aguardar": [SEGUNDOS], cenario [SEGUNDOS] or pedidos N
// [SEGUNDOS]. Nothing, with the reason in AProblema, when they are not.
std::optional<TPedidoDeAguardar> LerPedidoDeAguardar(const std::vector<std::string>& APalavras,
                                                     std::string& AProblema);

// What one "estado" answer says of the wait.
struct TVeredito {
  enum class TFim { Cumprido, Esperar, Desistir };
  TFim Fim = TFim::Esperar;
  std::string Motivo; // with Esperar and Desistir
};
TVeredito JulgarEstado(const TPedidoDeAguardar& APedido, const std::string& AEstado);

// Why a tool is not ready yet, from its "estado" answer ("" when it is).
std::string PorQueNaoEstaPronta(const std::string& AEstado);

// 0 as soon as APedido holds for the tool of AArquivoIni; 1, with the reason
// on standard error, when its seconds have passed or waiting cannot help.
int Aguardar(const std::string& AArquivoIni, const TPedidoDeAguardar& APedido);

} // namespace Balanca::Controle
