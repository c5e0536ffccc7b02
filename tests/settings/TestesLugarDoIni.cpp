// Which settings file a program uses: beside it when its folder is the
// user's (a build tree, a copy anywhere), the user's own under
// $XDG_CONFIG_HOME when it is installed.

#include "LugarDoIni.h"
#include "PastaTemporaria.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace TestesSettings;

namespace {

class LugarDoIni : public TTesteComPasta {
protected:
  void SetUp() override {
    FConfiguracao = Caminho("config");
    ::setenv("XDG_CONFIG_HOME", FConfiguracao.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::string AoLado(const std::string& APasta) {
    fs::create_directories(Caminho(APasta));
    return Caminho(APasta) + "/balanca-virtual.INI";
  }
  std::string FConfiguracao;
};

TEST_F(LugarDoIni, AoLadoDoProgramaOuNaPastaDoUsuario) {
  const std::string doUsuario = FConfiguracao + "/balanca-virtual/balanca-virtual.INI";
  const struct {
    const char* pasta;
    bool instalado;
  } casos[] = {
      {"build", false},           // a build tree
      {"Balança de Teste", false}, // a copy anywhere
      {"raiz/usr/bin", true},
      {"raiz/usr/local/bin", true},
      {"casa/.local/bin", true},
      {"casa/bin", false}, // the user's own bin: theirs to keep files in
  };
  for (const auto& caso : casos) {
    const std::string aoLado = AoLado(caso.pasta);
    EXPECT_EQ(Balanca::ArquivoIniDaBalanca(aoLado, true), caso.instalado ? doUsuario : aoLado)
        << caso.pasta;
  }
  const struct stat pasta = Estado(FConfiguracao + "/balanca-virtual");
  EXPECT_EQ(pasta.st_mode & 0777, 0700u);
}

// A file an administrator placed beside an installed program is the one used.
TEST_F(LugarDoIni, ArquivoQueJaEstaAoLadoEOUsado) {
  const std::string aoLado = AoLado("opt/usr/bin");
  EscreverBytes(aoLado, "[CONFIG]\nPortaComunicacao=COM2\n");
  EXPECT_EQ(Balanca::ArquivoIniDaBalanca(aoLado), aoLado);
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG rule says: ~/.config.
TEST_F(LugarDoIni, XdgConfigHomeRelativoValeComoAusente) {
  const std::string casa = Caminho("casa");
  fs::create_directories(casa);
  const char* antes = std::getenv("HOME");
  const std::string guardado = antes ? antes : "";
  ::setenv("HOME", casa.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", "relativo", 1);
  EXPECT_EQ(Balanca::ArquivoIniDaBalanca(AoLado("r/usr/bin")),
            casa + "/.config/balanca-virtual/balanca-virtual.INI");
  if (antes)
    ::setenv("HOME", guardado.c_str(), 1);
  else
    ::unsetenv("HOME");
}

} // namespace
