#include "Executavel.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace Balanca {

namespace fs = std::filesystem;

std::string CaminhoDoExecutavel() {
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
  return caminho;
}

} // namespace Balanca
