#include "Conversa.h"

#include "ClienteWin.h"
#include "NomeDoCanalWin.h"

#include <iostream>

namespace Balanca::Controle {

std::string ArquivoDaBalanca(const std::string& AArquivoIni) {
  return CanalDoArquivo(AArquivoIni).ArquivoIni;
}

int EnviarAoArquivo(const std::string& AArquivoIni, const std::string& AComando,
                    std::chrono::seconds ATempoLimite) {
  return EnviarComandoWin(AArquivoIni, AComando, ATempoLimite, std::cout, std::cerr);
}

std::optional<TRespostaDaBalanca> PerguntarAoArquivo(const std::string& AArquivoIni,
                                                     const std::string& AComando) {
  return PerguntarWin(AArquivoIni, AComando);
}

} // namespace Balanca::Controle
