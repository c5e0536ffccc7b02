// The bytes a host gets do not depend on the locale the tool was started
// under: the scale with no window, and the window asked for it, write
// weights as a Brazilian scale does whatever LANG says; the window left to
// the user's format shows the reading in it. estado's gramas and the JSON
// log's are the same under every locale. Each case starts the real program
// with the locale variables cleared, as a new user's shell may have them.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

using namespace TestesControle;
using Balanca::Testes::TParBloqueante;

namespace {

// /usr/bin/env with every locale variable of ours gone, then ALang alone.
std::vector<std::string> SoComLang(const std::optional<std::string>& ALang) {
  std::vector<std::string> comando = {"-u", "LC_ALL",      "-u", "LC_NUMERIC", "-u", "LC_CTYPE",
                                      "-u", "LC_MESSAGES", "-u", "LANG",       "-u", "LANGUAGE"};
  if (ALang)
    comando.push_back("LANG=" + *ALang);
  return comando;
}

// The JSON log's object for the first frame sent.
std::string PrimeiroEnviado(const std::string& AJson) {
  std::istringstream linhas(AJson);
  for (std::string linha; std::getline(linhas, linha);)
    if (linha.find("\"tipo\":\"enviado\"") != std::string::npos)
      return linha;
  return {};
}

TEST(FormatoDoNumero, OHostRecebeOsMesmosBytesSobQualquerLocale) {
  const std::string brasileiro = Quadro("01000");
  const std::string comoTexto = std::string("\x02") + "1,000" + "\x03";
  struct Caso {
    std::string descricao;
    std::optional<std::string> lang;
    std::vector<std::string> opcoes;
    std::string config; // more lines of [CONFIG]
    std::string primeiroQuadro, leitura, gramasNoJson;
  } casos[] = {
      {"no window, LANG=en_US.UTF-8",
       "en_US.UTF-8",
       {"--sem-janela"},
       "",
       brasileiro,
       "7,318",
       "1000"},
      {"no window, LANG=C", "C", {"--sem-janela"}, "", brasileiro, "7,318", "1000"},
      {"no window, LANG unset", std::nullopt, {"--sem-janela"}, "", brasileiro, "7,318", "1000"},
      {"no window, LANG=pt_BR.UTF-8",
       "pt_BR.UTF-8",
       {"--sem-janela"},
       "",
       brasileiro,
       "7,318",
       "1000"},
      {"window with --formato-brasileiro, LANG=en_US.UTF-8",
       "en_US.UTF-8",
       {"--monitorar", "--formato-brasileiro"},
       "",
       brasileiro,
       "7,318",
       "1000"},
      {"window with FormatoBrasileiro=1, LANG unset",
       std::nullopt,
       {"--monitorar"},
       "FormatoBrasileiro=1\n",
       brasileiro,
       "7,318",
       "1000"},
      // The user's own format, as designed: "1,000" is no number there.
      {"window in the user's format, LANG=en_US.UTF-8",
       "en_US.UTF-8",
       {"--monitorar"},
       "",
       comoTexto,
       "7.318",
       "null"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    TPastaDeTeste pasta("formato");
    TParBloqueante host;
    const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n" + caso.config +
                         "[PORTAS]\nCOM1=" + host.CaminhoDoDispositivo() + "\n");
    const std::string json = (pasta.Caminho() / "trafego.jsonl").string();
    std::vector<std::string> opcoes = SoComLang(caso.lang);
    opcoes.insert(opcoes.end(), {BALANCA_VIRTUAL_EXECUTAVEL, "--ini", ini, "--log-json", json});
    opcoes.insert(opcoes.end(), caso.opcoes.begin(), caso.opcoes.end());
    TBalancaEmExecucao balanca(pasta, "/usr/bin/env", ini, opcoes);
    ASSERT_TRUE(balanca.EsperarNoRegistro("porta aberta: COM1")) << balanca.Registro();

    ASSERT_TRUE(host.Escrever("\x05"));
    EXPECT_EQ(host.LerAte(caso.primeiroQuadro.size()), caso.primeiroQuadro);
    // The JSON log has a writer of its own: it may come after the text log.
    ASSERT_TRUE(Balanca::Testes::EsperarAte([&] {
      return !PrimeiroEnviado(LerBytes(json)).empty();
    })) << LerBytes(json);
    const std::string primeiro = PrimeiroEnviado(LerBytes(json));
    EXPECT_NE(primeiro.find("\"gramas\":" + caso.gramasNoJson + "}"), std::string::npos)
        << primeiro;

    ASSERT_EQ(balanca.Controlar({"peso", "7,318"}).Status, 0);
    EXPECT_EQ(balanca.Estado("leitura"), caso.leitura);
    EXPECT_EQ(balanca.Estado("gramas"), "7318");
    ASSERT_TRUE(host.Escrever("\x05"));
    EXPECT_EQ(host.LerAte(size_t{7}), Quadro("07318"));

    // A status has no weight: the field is there, and empty.
    ASSERT_EQ(balanca.Controlar({"sobrepeso"}).Status, 0);
    EXPECT_EQ(host.LerAte(size_t{7}), Quadro("SSSSS"));
    EXPECT_EQ(balanca.Estado("leitura"), "SSSSS");
    const std::string estado = balanca.Controlar({"estado"}).Saida;
    EXPECT_NE(estado.find("\ngramas=\n"), std::string::npos) << estado;
  }
}

} // namespace
