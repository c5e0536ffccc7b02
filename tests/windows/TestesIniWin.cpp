// The settings file on Windows: the path beside the executable, names
// beyond the ANSI code page, the byte-preserving save put in place whole,
// and the system's own words when a save cannot be done.

#include "ArquivoTexto.h"
#include "Ini.h"
#include "PastaTemporaria.h"
#include "Portas.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <windows.h>

using namespace Balanca;
using namespace TestesSettings;
using namespace std::string_literals;

namespace {

const std::string Chave(ChavePortaComunicacao);

// Letters of three scripts: no ANSI code page holds them all.
const std::string NomeLargo = "Balan\xC3\xA7"
                              "a \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
                              "\xE6\x97\xA5\xE6\x9C\xAC";

// Goes through the product's own LerIni, which gives "" for a missing file, a folder or an empty
// path as well as for a missing value. An empty result alone does not tell these apart, so the
// save tests also compare the file's bytes or the folder's listing.
std::string Ler(const std::string& AArquivo) {
  return LerIni(AArquivo, SecaoConfig, Chave);
}

// The whole message is built so the tests can compare it for equality: wording, accents and the
// quotes around the path must match the save's text byte for byte.
std::string MensagemEsperada(const std::string& AArquivo, const std::string& AMotivo) {
  return "Não foi possível gravar o arquivo de configuração \"" + AArquivo + "\": " + AMotivo;
}

// The reason is asked of the system at run time, not written here, so the comparison holds
// whatever language Windows answers in.
std::string MensagemEsperada(const std::string& AArquivo, DWORD AErro) {
  return MensagemEsperada(AArquivo, TextoDoErroDoSistema(AErro));
}

// The reasons Windows has no words for read as on POSIX.
std::string MensagemEsperadaErrno(const std::string& AArquivo, int AErro) {
  return MensagemEsperada(AArquivo, std::generic_category().message(AErro));
}

// The message of the EGravacaoIni that the save raises; "" when none.
std::string FalhaAoGravar(const std::string& AArquivo, std::string_view AValor = "COM2") {
  // Only EGravacaoIni is turned into text. An exception of any other type leaves this function and
  // fails the test, so a save must report its failures as that type.
  try {
    GravarIni(AArquivo, SecaoConfig, Chave, AValor);
  } catch (const EGravacaoIni& erro) {
    return erro.what();
  }
  return {};
}

// On failure the result is INVALID_FILE_ATTRIBUTES, which has all bits set and so passes any
// single-bit check. Tests that look at one attribute also read the file.
DWORD AtributosDe(const std::string& AArquivo) {
  return GetFileAttributesW(ParaLargo(AArquivo).c_str());
}

TEST(ArquivoIniWin, TrocaSoAExtensaoSemPerderLetras) {
  // Pure text work, so none of these paths has to exist. Only a dot inside the last component
  // starts an extension: in C:\v1.2\balanca the dot belongs to the folder and .INI is appended,
  // and .balanca counts as a name with no extension, giving .balanca.INI. Both kinds of slash end
  // a folder.
  struct Caso {
    std::string executavel;
    std::string esperado;
  } casos[] = {
      {"C:\\Balanca\\balanca-virtual.exe", "C:\\Balanca\\balanca-virtual.INI"},
      {"C:\\v1.2\\balanca", "C:\\v1.2\\balanca.INI"},
      {"C:\\" + NomeLargo +
           "\\balan\xC3\xA7"
           "a.exe",
       "C:\\" + NomeLargo +
           "\\balan\xC3\xA7"
           "a.INI"},
      {"\\\\servidor\\caixa\\app.exe", "\\\\servidor\\caixa\\app.INI"},
      {"C:/x/app.exe", "C:/x/app.INI"},
      {"Z:\\x\\.balanca", "Z:\\x\\.balanca.INI"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(ArquivoIni(caso.executavel), caso.esperado) << caso.executavel;
}

class ArquivoIniWinTeste : public TTesteComPasta {};

TEST_F(ArquivoIniWinTeste, AoLadoDoProprioExecutavelQualquerQueSejaAPastaAtual) {
  const std::string arquivo = ArquivoIni();
  const std::size_t barra = arquivo.find_last_of('\\');
  // With no backslash, barra + 1 would wrap to 0 and the checks below would compare the whole
  // text, so the test stops here.
  ASSERT_NE(barra, std::string::npos) << arquivo;
  // The expected name follows the test executable's own, so renaming that program means changing
  // it here and in the check below.
  EXPECT_EQ(arquivo.substr(barra + 1), "testes_settings_win.INI");
  const std::wstring pasta = ParaLargo(arquivo.substr(0, barra + 1));
  EXPECT_NE(GetFileAttributesW((pasta + L"testes_settings_win.exe").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << arquivo;

  wchar_t atual[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, atual), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(ParaLargo(FPasta.Caminho()).c_str()));
  // An expectation, not an assertion: on failure the test still goes on to restore the current
  // folder. Windows does not remove a folder that is a process's current one, and this one is
  // temporary.
  EXPECT_EQ(ArquivoIni(), arquivo);
  SetCurrentDirectoryW(atual);
}

class GravarIniWinTeste : public TTesteComPasta {};

TEST_F(GravarIniWinTeste, NomesAlemDaPaginaDeCodigo) {
  const std::string pasta = Caminho(NomeLargo);
  ASSERT_TRUE(CreateDirectoryW(ParaLargo(pasta).c_str(), nullptr));
  const std::string arquivo = pasta + "\\" + NomeLargo + ".INI";
  // Reading before the file exists gives "" and raises nothing.
  EXPECT_EQ(Ler(arquivo), "");
  GravarIni(arquivo, SecaoConfig, Chave, "COM4");
  // Exactly one name, with its letters whole: no helper file stays beside the saved one.
  EXPECT_EQ(NomesNaPasta(pasta), std::vector<std::string>{NomeLargo + ".INI"});
  // A file created from nothing gets LF line ends; there are no earlier lines to follow.
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM4\n");
  EXPECT_EQ(Ler(arquivo), "COM4");
  EscreverBytes(arquivo, "[CONFIG]\r\nPortaComunicacao=com7\r\n");
  // The CR is not part of the value, and the value's letter case comes back as written.
  EXPECT_EQ(Ler(arquivo), "com7");
}

TEST_F(GravarIniWinTeste, GravarMantemCadaOutroByte) {
  const std::string cabeca = "\xEF\xBB\xBF; Settings of the scale\r\n"
                             "\r\n"
                             "[GERAL]\r\n"
                             "Acentua\xE7\xE3o=\xE7\xE3o ok\r\n"; // Latin-1 bytes, not UTF-8
  const std::string portas = "[PORTAS]\r\nCOM1=\\\\.\\CNCA0\r\n\r\n";
  const std::string fim = "; the end, no line end";
  // Section and key match in any case, and the old spelling and the spaces around = stay. A
  // missing key goes after the section's last entry, before the comment that leads into [PORTAS].
  // A missing section goes at the end, after a CRLF that closes the unfinished last line. New
  // lines take the file's own line ends. The s suffix keeps the NUL bytes, where a plain literal
  // would be cut at the first.
  struct Caso {
    const char* nome;
    std::string antes;
    std::string depois; // after saving COM3
  } casos[] = {
      {"key present", cabeca + "[Config]\r\nportaComunicacao = com2\r\nOutra=1\r\n" + portas + fim,
       cabeca + "[Config]\r\nportaComunicacao = COM3\r\nOutra=1\r\n" + portas + fim},
      {"key missing", cabeca + "[CONFIG]\r\nOutra=1\r\n; about PORTAS\r\n" + portas + fim,
       cabeca + "[CONFIG]\r\nOutra=1\r\nPortaComunicacao=COM3\r\n; about PORTAS\r\n" + portas +
           fim},
      {"section missing", cabeca + portas + fim,
       cabeca + portas + fim + "\r\n[CONFIG]\r\nPortaComunicacao=COM3\r\n"},
      {"NUL bytes", "[A]\nx=\0\0\n[CONFIG]\nPortaComunicacao=\n\0"s,
       "[A]\nx=\0\0\n[CONFIG]\nPortaComunicacao=COM3\n\0"s},
  };
  const std::string arquivo = Caminho("balanca.INI");
  for (const auto& caso : casos) {
    EscreverBytes(arquivo, caso.antes);
    GravarIni(arquivo, SecaoConfig, Chave, "COM3");
    EXPECT_EQ(LerBytes(arquivo), caso.depois) << caso.nome;
    EXPECT_EQ(Ler(arquivo), "COM3") << caso.nome;
    EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"}) << caso.nome;
  }
}

TEST_F(GravarIniWinTeste, AtributosDoArquivoMantidos) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\r\nPortaComunicacao=COM1\r\n");
  // A save that puts a new file in the old one's place loses this attribute unless it is carried
  // over.
  ASSERT_TRUE(SetFileAttributesW(ParaLargo(arquivo).c_str(), FILE_ATTRIBUTE_HIDDEN));
  GravarIni(arquivo, SecaoConfig, Chave, "COM2");
  EXPECT_EQ(Ler(arquivo), "COM2");
  EXPECT_TRUE(AtributosDe(arquivo) & FILE_ATTRIBUTE_HIDDEN);
}

// A save that cannot be done names the file and the system's reason, and
// leaves the old file and the folder exactly as they were.
class FalhaDeGravacaoWinTeste : public TTesteComPasta {};

TEST_F(FalhaDeGravacaoWinTeste, CaminhosImpossiveis) {
  ASSERT_TRUE(CreateDirectoryW(ParaLargo(Caminho("pasta.INI")).c_str(), nullptr));
  struct Caso {
    std::string arquivo;
    std::string mensagem;
  } casos[] = {
      {Caminho("nada\\balanca.INI"),
       MensagemEsperada(Caminho("nada\\balanca.INI"), ERROR_PATH_NOT_FOUND)},
      {Caminho("pasta.INI"), MensagemEsperadaErrno(Caminho("pasta.INI"), EISDIR)},
      {"", MensagemEsperada("", ERROR_PATH_NOT_FOUND)},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(FalhaAoGravar(caso.arquivo), caso.mensagem);
    // The paths that refuse a save read as "", without an exception.
    EXPECT_EQ(Ler(caso.arquivo), "");
  }
  // The missing folder "nada" was not created by the failed save.
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"pasta.INI"});
  EXPECT_TRUE(NomesNaPasta(Caminho("pasta.INI")).empty());
}

TEST_F(FalhaDeGravacaoWinTeste, ArquivoSomenteLeituraIntacto) {
  const std::string arquivo = Caminho("balanca.INI");
  const std::string conteudo = "; kept\r\n[CONFIG]\r\nPortaComunicacao=COM1\r\n";
  EscreverBytes(arquivo, conteudo);
  ASSERT_TRUE(SetFileAttributesW(ParaLargo(arquivo).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FalhaAoGravar(arquivo), MensagemEsperada(arquivo, ERROR_ACCESS_DENIED));
  EXPECT_EQ(Ler(arquivo), "COM1"); // reading needs no writing
  EXPECT_EQ(LerBytes(arquivo), conteudo);
  // The save must not clear the attribute to get its way.
  EXPECT_TRUE(AtributosDe(arquivo) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});

  // The same file writable again saves: the failure was the attribute's.
  ASSERT_TRUE(SetFileAttributesW(ParaLargo(arquivo).c_str(), FILE_ATTRIBUTE_NORMAL));
  // FalhaAoGravar saves COM2 by default, which is the value read back next.
  EXPECT_EQ(FalhaAoGravar(arquivo), "");
  EXPECT_EQ(Ler(arquivo), "COM2");
}

TEST_F(FalhaDeGravacaoWinTeste, ArquivoPresoPorOutroProgramaIntacto) {
  const std::string arquivo = Caminho("balanca.INI");
  const std::string conteudo = "[CONFIG]\r\nPortaComunicacao=COM1\r\n";
  EscreverBytes(arquivo, conteudo);
  // As an editor that opened it for itself alone.
  const HANDLE preso = CreateFileW(ParaLargo(arquivo).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(preso, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FalhaAoGravar(arquivo), MensagemEsperada(arquivo, ERROR_SHARING_VIOLATION));
  // The handle shares nothing, so it has to be closed before LerBytes can open the file.
  CloseHandle(preso);
  EXPECT_EQ(LerBytes(arquivo), conteudo);
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});
}

TEST_F(FalhaDeGravacaoWinTeste, ArquivoGrandeDemais) {
  const std::string arquivo = Caminho("balanca.INI");
  // The first content is one byte over the cap. The second is exactly at it, so the line to be
  // added would take it over.
  struct Caso {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"above the cap", Lixo(TamanhoMaximoArquivoTexto + 1, 6)},
      {"would grow above the cap", Lixo(TamanhoMaximoArquivoTexto, 5)},
  };
  for (const auto& caso : casos) {
    EscreverBytes(arquivo, caso.bytes);
    EXPECT_EQ(FalhaAoGravar(arquivo), MensagemEsperadaErrno(arquivo, EFBIG)) << caso.nome;
    // Compared inside EXPECT_TRUE so that a failure does not print both huge contents.
    EXPECT_TRUE(LerBytes(arquivo) == caso.bytes) << caso.nome;
    EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});
  }
}

TEST_F(FalhaDeGravacaoWinTeste, ValorQueNaoCabeNumaLinha) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM1\n");
  // Written as it is, this value would end its line early and start a section [OUTRA].
  const std::string mensagem = FalhaAoGravar(arquivo, "COM2\n[OUTRA]");
  // Only the start of the message is checked; the wording of the reason is left free.
  EXPECT_EQ(
      mensagem.rfind("Não foi possível gravar o arquivo de configuração \"" + arquivo + "\": ", 0),
      0u)
      << mensagem;
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM1\n");
}

class CaminhoDaPortaWinTeste : public TTesteComPasta {};

TEST_F(CaminhoDaPortaWinTeste, COMnLevaAoDispositivoDoSistemaSalvoOutroNoArquivo) {
  const std::string arquivo = Caminho("balanca.INI");
  const struct {
    const char* nome;
    const char* semArquivo;
    const char* comPortas;
  } casos[] = {
      {"COM1", "\\\\.\\COM1", "\\\\.\\CNCA0"},
      {"com2", "\\\\.\\COM2", "\\\\.\\COM2"},
      {"COM10", "\\\\.\\COM10", "\\\\.\\COM10"},
      {"COM3", "\\\\.\\COM3", "COM7"},
      {"COM0", "", ""},
      {"LPT1", "", ""},
  };
  // This round needs the file to be absent, so it runs before the write below. COMn then becomes
  // \\.\COMn in capitals, and COM0 and LPT1 give "".
  for (const auto& caso : casos)
    EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), caso.semArquivo) << caso.nome;
  EscreverBytes(arquivo, "[PORTAS]\r\nCOM1=\\\\.\\CNCA0\r\nCom3 = COM7\r\n");
  // The same file named with forward slashes, as --ini may name it: an entry
  // is a device's name and is never joined to the file's folder.
  std::string comBarras = arquivo;
  std::replace(comBarras.begin(), comBarras.end(), '\\', '/');
  for (const auto& caso : casos) {
    EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), caso.comPortas) << caso.nome;
    EXPECT_EQ(CaminhoDaPorta(comBarras, caso.nome), caso.comPortas) << caso.nome;
  }
}

TEST(TextoDoErroDoSistema, PalavrasDoSistemaSemFimDeLinha) {
  const DWORD erros[] = {ERROR_FILE_NOT_FOUND,   ERROR_PATH_NOT_FOUND,    ERROR_ACCESS_DENIED,
                         ERROR_BAD_DEVICE,       ERROR_SHARING_VIOLATION, ERROR_TIMEOUT,
                         ERROR_INVALID_PARAMETER};
  for (DWORD erro : erros) {
    const std::string texto = TextoDoErroDoSistema(erro);
    // A text that starts with "Error " is the fallback for a code the system cannot describe.
    EXPECT_NE(texto.rfind("Error ", 0), 0u) << erro << ": the system had no words";
    // System texts usually end in a line break, which would split the longer messages they are
    // placed in.
    EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos) << erro;
  }
  // The code is above the signed 32-bit range: 0xE0001234 must print as 3758101044, not as
  // -536866252.
  EXPECT_EQ(TextoDoErroDoSistema(0xE0001234), "Error 3758101044");
}

} // namespace
