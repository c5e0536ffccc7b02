// balanca-controle: drives a running balanca-virtual from a script.

#include "Aguardar.h"
#include "Argumentos.h"
#include "Cliente.h"
#include "Vocabulario.h"

#include <iostream>
#include <vector>

using namespace Balanca::Controle;

// Parses the arguments, then either waits for a tool (aguardar) or sends it the command, and
// returns the exit status. Help and version must return before Palavras.front() is read, which
// needs at least one word.
int main(int argc, char* argv[]) {
  TArgumentosControle argumentos;
  try {
    argumentos = LerArgumentos(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const EArgumentoInvalido& erro) {
    std::cerr << "balanca-controle: " << erro.what() << "\n" << TextoDeUso();
    return SaidaUsoOuSemBalanca;
  }
  if (argumentos.Ajuda) {
    std::cout << TextoDeUso();
    return SaidaSucesso;
  }
  if (argumentos.Versao) {
    std::cout << "balanca-controle " BALANCA_VERSAO "\n";
    return SaidaSucesso;
  }
  const std::string ini =
      argumentos.ArquivoIni.empty() ? ArquivoIniAoLado() : argumentos.ArquivoIni;
  const bool aguardar = argumentos.Palavras.front() == "aguardar";
  // Runs for whatever command was given, on its second word if there is one; a negative result
  // counts only for aguardar.
  const int segundos =
      LerSegundosDeAguardar(argumentos.Palavras.size() > 1 ? argumentos.Palavras[1] : "");
  if (aguardar && segundos < 0) {
    std::cerr << "balanca-controle: segundos inválidos: " << argumentos.Palavras[1]
              << " (de 0 a " << SegundosMaximosDeAguardar << ")\n";
    return SaidaUsoOuSemBalanca;
  }
  try {
    // LocalDoControle is called inside the try because it can throw ELocalDoControle. Aguardar
    // gets its own seconds and not --tempo-limite, which bounds only EnviarComando.
    if (aguardar)
      return Aguardar(LocalDoControle(ini), segundos);
    return EnviarComando(LocalDoControle(ini), argumentos.Comando,
                         std::chrono::seconds(argumentos.TempoLimiteS));
  } catch (const ELocalDoControle& erro) {
    std::cerr << "balanca-controle: " << erro.what() << "\n";
    return SaidaUsoOuSemBalanca;
  }
}
