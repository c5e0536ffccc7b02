#include "Ini.h"

#include <filesystem>
#include <system_error>

namespace Balanca {

namespace fs = std::filesystem;

std::string ArquivoIni(const std::string& APathAplicativo) {
  if (APathAplicativo.empty())
    return {};
  fs::path caminho = APathAplicativo;
  caminho.replace_extension(".INI"); // only the file name's own extension counts
  return caminho.string();
}

std::string ArquivoIni() {
  std::error_code erro;
  const fs::path executavel = fs::read_symlink("/proc/self/exe", erro);
  if (erro)
    return {};
  std::string caminho = executavel.string();
  // An executable replaced while it runs (a new build) shows as
  // "<path> (deleted)"; its settings file is still the one beside <path>.
  constexpr std::string_view Apagado = " (deleted)";
  if (caminho.ends_with(Apagado) && !fs::exists(executavel, erro))
    caminho.resize(caminho.size() - Apagado.size());
  return ArquivoIni(caminho);
}

} // namespace Balanca
