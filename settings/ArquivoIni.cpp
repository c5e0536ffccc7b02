#include "Ini.h"

#include "Executavel.h"

#include <filesystem>

namespace Balanca {

namespace fs = std::filesystem;

std::string ArquivoIni(const std::string& APathAplicativo) {
  if (APathAplicativo.empty())
    return {};
  // UTF-8 in and out: a narrow path would be read in the ANSI code page on
  // Windows, which cannot hold every name.
  fs::path caminho = std::u8string(APathAplicativo.begin(), APathAplicativo.end());
  caminho.replace_extension(".INI"); // only the file name's own extension counts
  const std::u8string resultado = caminho.u8string();
  return std::string(resultado.begin(), resultado.end());
}

std::string ArquivoIni() {
  return ArquivoIni(CaminhoDoExecutavel());
}

} // namespace Balanca
