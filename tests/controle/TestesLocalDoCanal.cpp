// The control channel is found from the settings file and the user alone:
// from a shell with another XDG_RUNTIME_DIR, or none, and whatever another
// user left in the settings file's folder.

#include "BalancaEmExecucao.h"
#include "LocalDoControle.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestesControle;

namespace {

Balanca::Testes::TResultado EstadoCom(const std::vector<std::string>& AAmbiente,
                                      const std::string& AIni) {
  std::vector<std::string> comando = {"/usr/bin/env"};
  comando.insert(comando.end(), AAmbiente.begin(), AAmbiente.end());
  comando.insert(comando.end(), {BALANCA_CONTROLE_EXECUTAVEL, "--ini", AIni, "estado"});
  return Balanca::Testes::Executar(comando);
}

TEST(LocalDoCanal, ClienteAchaABalancaComQualquerXdgRuntimeDir) {
  TPastaDeTeste pasta("canal");
  const fs::path outra = pasta.Caminho() / "outra-sessao";
  fs::create_directory(outra);
  ::chmod(outra.c_str(), 0700);
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n");
  struct Caso {
    std::string descricao;
    std::vector<std::string> ferramenta; // how the tool is started
  } casos[] = {
      {"tool with a runtime folder", {}},
      {"tool with none", {"-u", "XDG_RUNTIME_DIR"}},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> opcoes = caso.ferramenta;
    opcoes.insert(opcoes.end(), {BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini", ini});
    TBalancaEmExecucao balanca(pasta, "/usr/bin/env", ini, opcoes);
    const std::vector<std::vector<std::string>> clientes = {
        {},
        {"XDG_RUNTIME_DIR=" + outra.string()},
        {"-u", "XDG_RUNTIME_DIR"},
    };
    for (const auto& cliente : clientes) {
      const Balanca::Testes::TResultado fim = EstadoCom(cliente, ini);
      EXPECT_EQ(fim.Status, 0) << caso.descricao << ", client " << testing::PrintToString(cliente)
                               << ": " << fim.Erros;
      EXPECT_NE(fim.Saida.find("configuracao=" + ini), std::string::npos) << fim.Saida;
    }
  }
}

// The name the channel once took beside the settings file, when no runtime
// folder was set, made first by another user in a folder all may write in.
TEST(LocalDoCanal, NomeCriadoAntesPorOutroUsuarioNaoBloqueiaOCanal) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user (CI runs as root)";
  TPastaDeTeste pasta("canal-compartilhado");
  const fs::path compartilhada = pasta.Caminho() / "compartilhada";
  fs::create_directory(compartilhada);
  ::chmod(compartilhada.c_str(), 01777);
  const fs::path antigo = compartilhada / (".balanca-virtual-controle-" + std::to_string(::geteuid()));
  const Balanca::Testes::TResultado criado = Balanca::Testes::Executar(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "mkdir", "-m",
       "0777", antigo.string()});
  ASSERT_EQ(criado.Status, 0) << criado.Erros;
  const std::string ini = (compartilhada / "balanca-virtual.INI").string();
  GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n");

  TBalancaEmExecucao balanca(pasta, "/usr/bin/env", ini,
                             {"-u", "XDG_RUNTIME_DIR", BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela",
                              "--ini", ini});
  const Balanca::Testes::TResultado fim = EstadoCom({"-u", "XDG_RUNTIME_DIR"}, ini);
  EXPECT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(balanca.Registro().find("sem canal de controle"), std::string::npos)
      << balanca.Registro();
}

} // namespace

// A tool killed with SIGKILL cannot remove its lock and socket files; the
// next tool to start, on any settings file, sweeps every such pair whose
// tool is gone, and leaves the pairs of tools that run.
TEST(LocalDoCanal, PartidaVarreOsRestosDeBalancasMortas) {
  TPastaDeTeste pasta("varredura");
  const auto ini = [&](const std::string& ANome) {
    const std::string caminho = (pasta.Caminho() / (ANome + ".INI")).string();
    GravarBytes(caminho, "[CONFIG]\nPortaComunicacao=COM3\n[PORTAS]\nCOM3=nada\n");
    return caminho;
  };
  const std::string morta = ini("morta"), viva = ini("viva"), nova = ini("nova");
  const auto local = [](const std::string& AIni) { return Balanca::Controle::LocalDoControle(AIni); };
  const auto existe = [](const std::string& ACaminho) {
    struct stat info {};
    return ::lstat(ACaminho.c_str(), &info) == 0;
  };
  {
    TBalancaEmExecucao balanca(pasta, BALANCA_VIRTUAL_EXECUTAVEL, morta, {"--sem-janela", "--ini", morta});
    balanca.Processo().Sinalizar(SIGKILL);
    ASSERT_TRUE(balanca.Processo().EsperarFim(std::chrono::seconds(10)).has_value());
  }
  ASSERT_TRUE(existe(local(morta).Trava)) << "a killed tool left no lock: nothing to sweep";
  ASSERT_TRUE(existe(local(morta).Soquete));
  TBalancaEmExecucao aindaViva(pasta, BALANCA_VIRTUAL_EXECUTAVEL, viva, {"--sem-janela", "--ini", viva});

  TBalancaEmExecucao outra(pasta, BALANCA_VIRTUAL_EXECUTAVEL, nova, {"--sem-janela", "--ini", nova});
  EXPECT_FALSE(existe(local(morta).Trava));
  EXPECT_FALSE(existe(local(morta).Soquete));
  EXPECT_TRUE(existe(local(viva).Trava));
  EXPECT_TRUE(existe(local(viva).Soquete));
  EXPECT_EQ(aindaViva.Controlar({"estado"}).Status, 0) << "a live tool lost its channel to the sweep";
  EXPECT_EQ(outra.Controlar({"estado"}).Status, 0);
  // The killed tool's settings file can be served again at once.
  TBalancaEmExecucao denovo(pasta, BALANCA_VIRTUAL_EXECUTAVEL, morta, {"--sem-janela", "--ini", morta});
  EXPECT_EQ(denovo.Controlar({"estado"}).Status, 0);
}
