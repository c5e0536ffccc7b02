#include "Registro.h"

#include "Relogio.h"

namespace Balanca {

TRegistroDeTrafego& TRegistroDeTrafego::Instancia() {
  static TRegistroDeTrafego registro;
  return registro;
}

void TRegistroDeTrafego::AcrescentarSaida(std::unique_ptr<TSaidaDoRegistro> ASaida) {
  FSaidas.push_back(std::move(ASaida));
}

int TRegistroDeTrafego::Seguir(TSeguidor ASeguidor) {
  const int numero = FProximoSeguidor++;
  FSeguidores.emplace(numero, std::move(ASeguidor));
  return numero;
}

void TRegistroDeTrafego::DeixarDeSeguir(int ANumero) {
  FSeguidores.erase(ANumero);
}

void TRegistroDeTrafego::Registrar(std::string_view AEvento) {
  std::string linha = CarimboDeTempo(' ');
  linha += ' ';
  linha += AEvento;
  linha += '\n';
  for (const auto& saida : FSaidas)
    saida->Escrever(linha);
  // A follower may let itself (or another) go while it is told.
  std::vector<int> numeros;
  for (const auto& [numero, seguidor] : FSeguidores)
    numeros.push_back(numero);
  for (const int numero : numeros)
    if (const auto seguidor = FSeguidores.find(numero); seguidor != FSeguidores.end()) {
      const TSeguidor copia = seguidor->second; // it may be erased while it runs
      copia(linha);
    }
}

unsigned long long TRegistroDeTrafego::LinhasDescartadas() const {
  unsigned long long total = 0;
  for (const auto& saida : FSaidas)
    total += saida->Descartadas();
  return total;
}

} // namespace Balanca
