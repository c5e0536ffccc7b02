/*
 * Carries the calls over a named pipe: the settings path goes down as given, and TCliente derives
 * the pipe's name from it through CanalDoArquivo.
 */
#include "Conversa.h"

#include "ClienteWin.h"
#include "NomeDoCanalWin.h"

#include <iostream>
#include <stdexcept>

namespace Balanca::Controle {

void EscolherPastaDoCanal(const std::string& APasta) {
  // main calls this before every exchange, with or without --canal, so an empty folder must pass.
  if (!APasta.empty())
    throw std::runtime_error("--canal não se aplica no Windows: o canal é um pipe nomeado");
}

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
