// The control commands of the scale's model: its protocol and the price
// per kg, and what "estado" tells of them.

#include "Comandos.h"

#include "EventosDoModelo.h"
#include "LerPreco.h"

namespace Balanca::Controle {

std::string TComandosDeControle::Protocolo(const std::string& AArgumento) {
  FComportamento.DefinirProtocolo(LerProtocolo(AArgumento));
  return "protocolo=" + AArgumento + "\n";
}

std::string TComandosDeControle::Preco(const std::string& AArgumento) {
  FComportamento.DefinirPreco(LerPreco(AArgumento));
  return "preco=" + TextoDeCentavos(FComportamento.Modelo().PrecoPorKg) + "\n";
}

// The total is the price of the weight on the platter, blank when the
// reading is no weight; the frames of the models with no price leave both out.
// Where prix-a's frame cannot carry it, it says so: the host gets out of range.
std::string TComandosDeControle::EstadoDoModelo() const {
  const TModelo& modelo = FComportamento.Modelo();
  const TPesagem pesagem = InterpretarLeitura(FComportamento.Leitura(), FComportamento.Formato());
  std::string total;
  if (pesagem.Estado == TPesagem::TEstado::Peso && pesagem.Gramas >= 0) {
    const long long centavos = TotalEmCentavos(pesagem.Gramas, modelo.PrecoPorKg);
    total = TextoDeCentavos(centavos);
    if (TemPreco(modelo.Protocolo) && centavos > TotalMaximoPrixA)
      total += " (fora da faixa: o quadro leva até " + TextoDeCentavos(TotalMaximoPrixA) + ")";
  }
  // A status code or a text carries no weight to price: no total then, not
  // an empty one a script could take for zero.
  return "protocolo=" + std::string(NomeDoProtocolo(modelo.Protocolo)) +
         "\nlinha=" + TextoDaLinha(modelo.Linha) + "\npreco=" + TextoDeCentavos(modelo.PrecoPorKg) +
         "\n" + (total.empty() ? "" : "total=" + total + "\n");
}

} // namespace Balanca::Controle
