#include "Executavel.h"

#include "TextoWin.h"

#include <windows.h>

namespace Balanca {

std::string CaminhoDoExecutavel() {
  // The path may be longer than MAX_PATH; the buffer grows until it fits.
  std::wstring caminho(MAX_PATH, L'\0');
  for (;;) {
    const DWORD tamanho =
        GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    if (tamanho == 0)
      return {};
    if (tamanho < caminho.size()) {
      caminho.resize(tamanho);
      return ParaUtf8(caminho);
    }
    if (caminho.size() >= 32768)
      return {};
    caminho.resize(caminho.size() * 2);
  }
}

} // namespace Balanca
