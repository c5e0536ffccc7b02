// Paths are bytes: a folder named in Latin-1 ("balança" with the single byte
// E7) is no valid UTF-8, and the settings file in it must still be the one
// read. Beside it, a decoy folder carries the name such a path would get
// after a trip through a Unicode string (E7 replaced by U+FFFD), with a
// settings file leading COM1 elsewhere.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

using namespace TestesControle;
using Balanca::Testes::TParBloqueante;

namespace {

TEST(CaminhosEmBytes, PastaLatin1LevaAoTerminalDoSeuArquivoDeConfiguracao) {
  TPastaDeTeste pasta;
  const fs::path latin1 = pasta.Caminho() / "balan\xE7"
                                            "a";
  const fs::path trocada = pasta.Caminho() / "balan\xEF\xBF\xBD"
                                             "a";
  fs::create_directory(latin1);
  fs::create_directory(trocada);
  TParBloqueante host;
  TParBloqueante outro;
  const std::string ini = (latin1 / "balanca-virtual.INI").string();
  GravarBytes(ini, "[PORTAS]\nCOM1=" + host.CaminhoDoDispositivo() + "\n");
  GravarBytes(trocada / "balanca-virtual.INI",
                "[PORTAS]\nCOM1=" + outro.CaminhoDoDispositivo() + "\n");
  const fs::path copia = latin1 / "balanca-virtual";
  fs::copy_file(BALANCA_VIRTUAL_EXECUTAVEL, copia);

  struct Caso {
    std::string descricao, executavel;
    std::vector<std::string> opcoes;
  } casos[] = {
      {"settings file beside the executable", copia.string(), {"--monitorar"}},
      {"--ini from argv", BALANCA_VIRTUAL_EXECUTAVEL, {"--ini", ini, "--monitorar"}},
  };
  for (const auto& caso : casos) {
    TBalancaEmExecucao balanca(pasta, caso.executavel, ini, caso.opcoes);
    EXPECT_EQ(balanca.Estado("dispositivo"), host.CaminhoDoDispositivo()) << caso.descricao;
    EXPECT_EQ(balanca.Estado("configuracao"), ini) << caso.descricao;
    ASSERT_TRUE(balanca.EsperarNoRegistro("porta aberta: COM1 -> " + host.CaminhoDoDispositivo()))
        << caso.descricao << balanca.Registro();
    ASSERT_TRUE(host.Escrever("\x05"));
    EXPECT_EQ(host.LerAte(size_t{7}), std::string("\x02"
                                                  "01000\x03"))
        << caso.descricao;
    // The reply went out; nothing went the other way.
    EXPECT_EQ(outro.LerOQueHa(), "") << caso.descricao;
  }
}

} // namespace
