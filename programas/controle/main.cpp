// balanca-controle: drives a running balanca-virtual from a script.

#include "Aguardar.h"
#include "ArgumentosDoPrograma.h"
#include "Argumentos.h"
#include "Conversa.h"
#include "Vocabulario.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace Balanca::Controle;

int main(int argc, char* argv[]) {
#ifdef _WIN32
  // The bytes as on Linux: UTF-8, and lines that end in LF alone, so that
  // a script reads the same answer from either program.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  TArgumentosControle argumentos;
  try {
    argumentos = LerArgumentos(Balanca::ArgumentosDoPrograma(argc, argv));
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
  std::optional<TPedidoDeAguardar> aguardar;
  if (argumentos.Palavras.front() == "aguardar") {
    std::string problema;
    aguardar = LerPedidoDeAguardar(
        std::vector<std::string>(argumentos.Palavras.begin() + 1, argumentos.Palavras.end()),
        problema);
    if (!aguardar) {
      std::cerr << "balanca-controle: " << problema << "\n";
      return SaidaUsoOuSemBalanca;
    }
  }
  try {
    EscolherPastaDoCanal(argumentos.PastaDoCanal);
    if (aguardar)
      return Aguardar(ini, *aguardar);
    return EnviarAoArquivo(ini, argumentos.Comando, std::chrono::seconds(argumentos.TempoLimiteS));
  } catch (const std::runtime_error& erro) { // the place could not be worked out
    std::cerr << "balanca-controle: " << erro.what() << "\n";
    return SaidaUsoOuSemBalanca;
  }
}
