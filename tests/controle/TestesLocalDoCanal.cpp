// The control channel is found from the settings file and the user alone:
// from a shell with another XDG_RUNTIME_DIR, or none, and whatever another
// user left in the settings file's folder.

#include "BalancaEmExecucao.h"
#include "LocalDoControle.h"
#include "Prazos.h"

#include <gtest/gtest.h>

#include <csignal>

#include <pwd.h>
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
  // A channel folder of this test's own: every other test's start sweeps
  // the user's folder, and would take the killed tool's files first.
  const std::string canal = (pasta.Caminho() / "canal").string();
  ASSERT_EQ(::mkdir(canal.c_str(), 0700), 0);
  ::setenv("BALANCA_CANAL", canal.c_str(), 1);
  struct TSemCanal {
    ~TSemCanal() { ::unsetenv("BALANCA_CANAL"); }
  } semCanalNoFim;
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

// A user with no entry in the user database (a container's uid) has no
// home folder, so no default place for the channel: --canal or
// BALANCA_CANAL names one, checked as the default ones are, and the
// start-up log says which folder is used.
TEST(LocalDoCanal, UsuarioSemContaUsaAPastaDeCanal) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to act as a uid with no account (CI runs as root)";
  constexpr uid_t SemConta = 54321;
  ASSERT_EQ(::getpwuid(SemConta), nullptr) << "uid " << SemConta << " has an account here";
  TPastaDeTeste pasta("sem-conta");
  const fs::path dele = pasta.Caminho() / "dele";
  fs::create_directory(dele);
  // The programs are copied where that user can reach them, whatever the
  // mode of the folders above the build.
  for (const char* programa : {BALANCA_VIRTUAL_EXECUTAVEL, BALANCA_CONTROLE_EXECUTAVEL})
    fs::copy_file(programa, dele / fs::path(programa).filename());
  const std::string ini = (dele / "balanca-virtual.INI").string();
  const std::string registro = (dele / "registro.log").string();
  GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM3\n[PORTAS]\nCOM3=nada\n");
  GravarBytes(registro, "");
  ASSERT_EQ(::chown(dele.c_str(), SemConta, SemConta), 0);
  ASSERT_EQ(::chown(ini.c_str(), SemConta, SemConta), 0);
  ASSERT_EQ(::chown(registro.c_str(), SemConta, SemConta), 0);
  const std::string canal = (dele / "canal").string();
  const std::vector<std::string> comoEle = {"setpriv", "--reuid=" + std::to_string(SemConta),
                                            "--regid=" + std::to_string(SemConta),
                                            "--clear-groups", "--", "/usr/bin/env", "-u", "HOME"};
  const auto comando = [&](std::vector<std::string> AResto) {
    std::vector<std::string> completo = comoEle;
    completo.insert(completo.end(), AResto.begin(), AResto.end());
    return completo;
  };
  const std::string controle = (dele / "balanca-controle").string();
  const std::string virtual_ = (dele / "balanca-virtual").string();
  struct Caso {
    std::string descricao;
    std::vector<std::string> ferramenta; // after the program's name
    std::vector<std::string> cliente;    // before balanca-controle's name
    std::vector<std::string> opcoesDoCliente;
    int statusDoCliente;
    std::string noRegistro;
  } casos[] = {
      {"no folder given", {}, {}, {}, 2, "sem canal de controle"},
      {"--canal on both", {"--canal", canal}, {}, {"--canal", canal}, 0,
       "canal de controle em " + canal},
      {"BALANCA_CANAL on both", {}, {"BALANCA_CANAL=" + canal}, {}, 0, "canal de controle em " + canal},
  };
  for (const Caso& caso : casos) {
    std::vector<std::string> ferramenta = caso.cliente; // the same variable reaches the tool
    ferramenta.insert(ferramenta.end(), {virtual_, "--sem-janela", "--ini", ini, "--log", registro});
    ferramenta.insert(ferramenta.end(), caso.ferramenta.begin(), caso.ferramenta.end());
    const std::size_t antes = LerBytes(registro).size();
    Balanca::Testes::TProcesso balanca(comando(ferramenta), {});
    ASSERT_TRUE(Balanca::Testes::EsperarAte([&] {
      return LerBytes(registro).find(caso.noRegistro, antes) != std::string::npos;
    })) << caso.descricao << ": " << LerBytes(registro).substr(antes);
    std::vector<std::string> cliente = caso.cliente;
    cliente.push_back(controle);
    cliente.insert(cliente.end(), caso.opcoesDoCliente.begin(), caso.opcoesDoCliente.end());
    cliente.insert(cliente.end(), {"--ini", ini, "estado"});
    const Balanca::Testes::TResultado fim = Balanca::Testes::Executar(comando(cliente));
    EXPECT_EQ(fim.Status, caso.statusDoCliente) << caso.descricao << ": " << fim.Erros;
    balanca.Sinalizar(SIGTERM);
    EXPECT_TRUE(balanca.EsperarFim(std::chrono::seconds(20)).has_value()) << caso.descricao;
  }
  // A folder that others may enter is refused, and the log says why.
  fs::permissions(canal, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const std::size_t antes = LerBytes(registro).size();
  Balanca::Testes::TProcesso aberta(
      comando({virtual_, "--sem-janela", "--ini", ini, "--log", registro, "--canal", canal}), {});
  EXPECT_TRUE(Balanca::Testes::EsperarAte([&] {
    return LerBytes(registro).find("sem canal de controle: " + canal +
                                       " não é uma pasta só deste usuário",
                                   antes) != std::string::npos;
  })) << LerBytes(registro).substr(antes);
  aberta.Sinalizar(SIGTERM);
  EXPECT_TRUE(aberta.EsperarFim(std::chrono::seconds(20)).has_value());
}
