/*
 * Turns a settings path into its place on this system, afresh on every call, and hands that to the
 * client of Cliente.h; an ELocalDoControle thrown on the way passes uncaught to the caller.
 */
#include "Conversa.h"

namespace Balanca::Controle {

void EscolherPastaDoCanal(const std::string& APasta) {
  UsarPastaDoCanal(APasta);
}

std::string ArquivoDaBalanca(const std::string& AArquivoIni) {
  return LocalDoControle(AArquivoIni).ArquivoIni;
}

int EnviarAoArquivo(const std::string& AArquivoIni, const std::string& AComando,
                    std::chrono::seconds ATempoLimite) {
  return EnviarComando(LocalDoControle(AArquivoIni), AComando, ATempoLimite);
}

std::optional<TRespostaDaBalanca> PerguntarAoArquivo(const std::string& AArquivoIni,
                                                     const std::string& AComando) {
  return Perguntar(LocalDoControle(AArquivoIni), AComando);
}

} // namespace Balanca::Controle
