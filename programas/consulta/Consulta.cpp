/*
 * Sends one ENQ per request, gathers the reply chunk by chunk until a frame is complete or the
 * deadline passes, and writes the outcome to ASaida. A missed reply or an unexpected payload only
 * turns the result false and the run goes on, while an EPortaDoHost from the port passes through
 * to the caller and ends it.
 */
#include "Consulta.h"

#include "LeitorDeQuadro.h"
#include "Protocolo.h"
#include "Relatorio.h"

#include <optional>
#include <thread>

namespace Balanca::Consulta {

namespace {

using std::chrono::milliseconds;

// One request: true when a whole frame came back before the deadline, with
// the expected payload when one is expected.
bool PedirPeso(TPortaDoHost& APorta, int ANumero, int APrazoMs,
               const std::optional<std::string>& AEsperado, std::ostream& ASaida) {
  APorta.DescartarEntrada();
  const auto inicio = TRelogio::now();
  // A single deadline covers sending and receiving: chunks that keep trickling in do not extend
  // it.
  const auto prazo = inicio + milliseconds(APrazoMs);
  APorta.Enviar(std::string_view(&ENQ, 1), prazo);
  TLeitorDeQuadro leitor;
  auto ultimoByte = inicio;
  while (!leitor.Completo()) {
    const std::string pedaco = APorta.Receber(prazo);
    if (pedaco.empty()) {
      ASaida << LinhaSemResposta(ANumero, APrazoMs, leitor.Recebido()) << std::endl;
      return false;
    }
    ultimoByte = TRelogio::now();
    leitor.Acrescentar(pedaco);
  }
  const auto decorrido = std::chrono::duration_cast<milliseconds>(ultimoByte - inicio).count();
  const bool esperada = !AEsperado || leitor.Carga() == *AEsperado;
  ASaida << LinhaDeResposta(ANumero, leitor.Recebido(), leitor.Carga(), decorrido) << std::endl;
  if (!esperada)
    ASaida << LinhaDeCargaInesperada(ANumero, leitor.Carga(), *AEsperado) << std::endl;
  return esperada;
}

} // namespace

bool ConsultarBalanca(TPortaDoHost& APorta, const TArgumentos& AArgumentos, std::ostream& ASaida) {
  bool todosRespondidos = true;
  for (int numero = 1; numero <= AArgumentos.Quantidade; ++numero) {
    if (numero > 1)
      std::this_thread::sleep_for(milliseconds(AArgumentos.IntervaloMs));
    // PedirPeso stands to the left of && so that it still runs after an earlier request has
    // failed.
    todosRespondidos =
        PedirPeso(APorta, numero, AArgumentos.PrazoMs, AArgumentos.Esperado, ASaida) &&
        todosRespondidos;
  }
  return todosRespondidos;
}

} // namespace Balanca::Consulta
