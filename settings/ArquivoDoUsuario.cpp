/*
 * Reads through LerArquivoTexto and turns its nullopt for a missing file into a thrown ENOENT.
 */
#include "ArquivoDoUsuario.h"

#include "ArquivoTexto.h"
#include "Descritor.h"

namespace Balanca {

std::string LerArquivoDoUsuario(const std::string& APath, std::size_t ATamanhoMaximo) {
  std::optional<std::string> texto = LerArquivoTexto(APath);
  if (!texto)
    LancarErroDoSistema(ENOENT);
  // Checked after the whole read, which only TamanhoMaximoArquivoTexto bounds; a size equal to the
  // limit passes.
  if (texto->size() > ATamanhoMaximo)
    LancarErroDoSistema(EFBIG);
  return std::move(*texto);
}

} // namespace Balanca
