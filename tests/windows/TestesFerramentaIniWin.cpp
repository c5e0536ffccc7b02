// balanca-ini.exe as a script on Windows calls it: a settings file in a
// folder whose name the ANSI code page cannot write arrives whole, and the
// value written is read back.

#include "PastaTemporaria.h"
#include "ProcessoWin.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace TestesSerialWin;
using TestesSettings::TTesteComPasta;

namespace {

const std::wstring Ferramenta = AoLadoDoTeste(BALANCA_INI_RELATIVO);

TResultado Executar(const std::vector<std::string>& AArgumentos) {
  return TProcessoWin(Ferramenta, AArgumentos).Aguardar(60000);
}

class FerramentaIniWin : public TTesteComPasta {};

TEST_F(FerramentaIniWin, PastaComNomeAlemDaPaginaDeCodigo) {
  // "Balança" and a Greek letter: no single ANSI code page writes both.
  const std::string pasta = Caminho("Balança Ω");
  ASSERT_TRUE(CreateDirectoryW(Balanca::ParaLargo(pasta).c_str(), nullptr));
  const std::string arquivo = pasta + "\\balanca-virtual.INI";

  const TResultado gravado = Executar({arquivo, "CONFIG", "PortaComunicacao", "COM2"});
  ASSERT_EQ(gravado.Status, 0u) << gravado.Erros;
  EXPECT_NE(GetFileAttributesW(Balanca::ParaLargo(arquivo).c_str()), INVALID_FILE_ATTRIBUTES);

  const TResultado lido = Executar({arquivo, "CONFIG", "PortaComunicacao"});
  ASSERT_EQ(lido.Status, 0u) << lido.Erros;
  EXPECT_EQ(lido.Saida, "COM2\r\n"); // a text line, as Windows ends one
}

TEST(FerramentaIniWinOpcoes, AjudaEVersaoSaemComZero) {
  const struct {
    const char* opcao;
    std::string inicioDaSaida;
  } casos[] = {
      {"--help", "uso: balanca-ini ARQUIVO SECAO CHAVE [VALOR]"},
      {"--version", "balanca-ini "},
  };
  for (const auto& caso : casos) {
    const TResultado fim = Executar({caso.opcao});
    EXPECT_EQ(fim.Status, 0u) << caso.opcao << fim.Erros;
    EXPECT_EQ(fim.Saida.substr(0, caso.inicioDaSaida.size()), caso.inicioDaSaida) << caso.opcao;
    EXPECT_EQ(fim.Erros, "") << caso.opcao;
  }
}

} // namespace
