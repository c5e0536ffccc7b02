/*
 * Picks the settings file's path from the file system and the environment afresh at each call,
 * keeping no state. A file already beside the executable wins; otherwise the folder's name and
 * write access decide. Without a home folder the choice falls back to the path beside the
 * executable.
 */
#include "LugarDoIni.h"

#include "Ini.h"

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Balanca {

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;

bool PastaDeProgramaInstalado(const fs::path& APasta) {
  const std::string pai = APasta.parent_path().filename().string();
  // Tested before access(), which root would pass; for /usr/local/bin, pai is "local".
  if (APasta.filename() == "bin" && (pai == "usr" || pai == "local" || pai == ".local"))
    return true;
  // Any failure counts, a missing folder's too.
  return ::access(APasta.c_str(), W_OK) != 0;
}

std::string PastaPessoal() {
  if (const char* casa = std::getenv("HOME"); casa && *casa == '/')
    return casa;
  std::vector<char> espaco(16384);
  passwd conta{};
  passwd* achada = nullptr;
  // An unknown user gives 0 with achada null; pw_dir points into espaco, so it is copied out on
  // return.
  if (::getpwuid_r(::geteuid(), &conta, espaco.data(), espaco.size(), &achada) == 0 && achada &&
      achada->pw_dir)
    return achada->pw_dir;
  return {};
}

// The XDG base directory rule: a relative $XDG_CONFIG_HOME is ignored.
fs::path PastaDeConfiguracao() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return xdg;
  const std::string casa = PastaPessoal();
  return casa.empty() ? fs::path() : fs::path(casa) / ".config";
}

} // namespace
#endif

std::string ArquivoIniDaBalanca(const std::string& AAoLado, [[maybe_unused]] bool ACriarPasta) {
#ifdef _WIN32
  return AAoLado;
#else
  if (AAoLado.empty())
    return AAoLado;
  const fs::path aoLado(AAoLado);
  std::error_code erro;
  if (fs::exists(aoLado, erro) || !PastaDeProgramaInstalado(aoLado.parent_path()))
    return AAoLado;
  const fs::path configuracao = PastaDeConfiguracao();
  if (configuracao.empty())
    return AAoLado;
  const fs::path pasta = configuracao / "balanca-virtual";
  if (ACriarPasta) {
    // mkdir makes one level only, so the parents must come first.
    fs::create_directories(configuracao, erro);
    ::mkdir(pasta.c_str(), 0700); // already there, or a save will say why not
  }
  return (pasta / aoLado.filename()).string();
#endif
}

std::string ArquivoIniEmUso(bool ACriarPasta) {
  return ArquivoIniDaBalanca(ArquivoIni(), ACriarPasta);
}

} // namespace Balanca
