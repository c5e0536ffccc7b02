// balanca-consulta: asks the scale on a serial device for its weight, as a
// host would, and shows each reply.

#include "Argumentos.h"
#include "ArgumentosDoPrograma.h"
#include "Consulta.h"
#include "PortaDoHost.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace Balanca::Consulta;

namespace {

constexpr int SaidaTodosRespondidos = 0;
constexpr int SaidaAlgumSemResposta = 1;
constexpr int SaidaUsoOuDispositivo = 2;

} // namespace

int main(int argc, char* argv[]) {
  TArgumentos argumentos;
  try {
    argumentos = LerArgumentos(Balanca::ArgumentosDoPrograma(argc, argv));
  } catch (const EArgumentoInvalido& erro) {
    std::cerr << "balanca-consulta: " << erro.what() << "\n" << TextoDeUso();
    return SaidaUsoOuDispositivo;
  }
  if (argumentos.Ajuda) {
    std::cout << TextoDeUso();
    return SaidaTodosRespondidos;
  }
  if (argumentos.Versao) {
    std::cout << "balanca-consulta " BALANCA_VERSAO "\n";
    return SaidaTodosRespondidos;
  }
  std::optional<TPortaDoHost> porta;
  try {
    porta.emplace(argumentos.Dispositivo);
  } catch (const EPortaDoHost& erro) {
    std::cerr << "balanca-consulta: " << erro.what() << "\n";
    return SaidaUsoOuDispositivo;
  }
  try {
    return ConsultarBalanca(*porta, argumentos, std::cout) ? SaidaTodosRespondidos
                                                           : SaidaAlgumSemResposta;
  } catch (const EPortaDoHost& erro) {
    // The device failed midway: the request in flight got no answer.
    std::cerr << "balanca-consulta: " << erro.what() << "\n";
    return SaidaAlgumSemResposta;
  }
}
