#include "ArquivoDoUsuario.h"

#include "ArquivoTexto.h"
#include "Descritor.h"

#include <fcntl.h>

namespace Balanca {

int AbrirArquivoDoUsuarioParaAcrescentar(const std::string& APath) {
  // The links are checked hop by hop, but the path is opened as given:
  // /dev/stdout and /dev/fd/N lead through links of the kernel's own that
  // only the kernel can follow.
  DestinoFinal(APath);
  TDescritor arquivo(::open(
      APath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
  if (arquivo.Fd() < 0)
    LancarErrnoAtual();
  const int modo = ::fcntl(arquivo.Fd(), F_GETFL);
  if (modo < 0 || ::fcntl(arquivo.Fd(), F_SETFL, modo & ~O_NONBLOCK) != 0)
    LancarErrnoAtual();
  return arquivo.Soltar();
}

} // namespace Balanca
