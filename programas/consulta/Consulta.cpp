#include "Consulta.h"

#include "LeitorDeQuadro.h"
#include "Protocolo.h"
#include "Relatorio.h"

#include <optional>
#include <thread>

namespace Balanca::Consulta {

namespace {

using std::chrono::milliseconds;

// What one request brought back.
struct TRespostaDoPedido {
  bool Respondido = false; // a whole frame before the deadline
  std::string Recebido;    // every byte that came, whole frame or not
  std::string Carga;
  long long Milissegundos = 0; // from the request to the last byte
};

TRespostaDoPedido PedirPeso(TPortaDoHost& APorta, int APrazoMs) {
  APorta.DescartarEntrada();
  const auto inicio = TRelogio::now();
  const auto prazo = inicio + milliseconds(APrazoMs);
  APorta.Enviar(std::string_view(&ENQ, 1), prazo);
  TLeitorDeQuadro leitor;
  auto ultimoByte = inicio;
  while (!leitor.Completo()) {
    const std::string pedaco = APorta.Receber(prazo);
    if (pedaco.empty())
      return {false, std::string(leitor.Recebido()), {}, APrazoMs};
    ultimoByte = TRelogio::now();
    leitor.Acrescentar(pedaco);
  }
  return {true, std::string(leitor.Recebido()), std::string(leitor.Carga()),
          static_cast<long long>(
              std::chrono::duration_cast<milliseconds>(ultimoByte - inicio).count())};
}

// The request's line (or lines) as a person reads them, or its JSON object;
// true when it was answered with the payload expected, if any.
bool Relatar(int ANumero, const TRespostaDoPedido& AResposta, const TArgumentos& AArgumentos,
             std::ostream& ASaida) {
  const bool esperada =
      AResposta.Respondido && (!AArgumentos.Esperado || AResposta.Carga == *AArgumentos.Esperado);
  if (AArgumentos.Json) {
    ASaida << ObjetoDoPedido(ANumero, AResposta.Respondido, AResposta.Recebido, AResposta.Carga,
                             AResposta.Milissegundos, AArgumentos.Esperado)
           << std::endl;
  } else if (!AResposta.Respondido) {
    ASaida << LinhaSemResposta(ANumero, AArgumentos.PrazoMs, AResposta.Recebido) << std::endl;
  } else {
    ASaida << LinhaDeResposta(ANumero, AResposta.Recebido, AResposta.Carga,
                              AResposta.Milissegundos)
           << std::endl;
    if (!esperada)
      ASaida << LinhaDeCargaInesperada(ANumero, AResposta.Carga, *AArgumentos.Esperado)
             << std::endl;
  }
  return esperada;
}

} // namespace

bool ConsultarBalanca(TPortaDoHost& APorta, const TArgumentos& AArgumentos, std::ostream& ASaida) {
  bool todosRespondidos = true;
  for (int numero = 1; numero <= AArgumentos.Quantidade; ++numero) {
    if (numero > 1)
      std::this_thread::sleep_for(milliseconds(AArgumentos.IntervaloMs));
    todosRespondidos =
        Relatar(numero, PedirPeso(APorta, AArgumentos.PrazoMs), AArgumentos, ASaida) &&
        todosRespondidos;
  }
  return todosRespondidos;
}

} // namespace Balanca::Consulta
