// What Windows shows of each program before it runs: its version and
// description in the file's properties, its icon, and the manifest that
// asks for today's common controls.

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

// Starts from the running test's own path, not the working directory, so the tests can be launched
// from anywhere. The + 1 keeps the trailing separator for the relative path that follows.
std::wstring AoLadoDoTeste(const std::wstring& ANome) {
  wchar_t caminho[MAX_PATH];
  const DWORD tamanho = GetModuleFileNameW(nullptr, caminho, MAX_PATH);
  std::wstring pasta(caminho, tamanho);
  pasta.resize(pasta.find_last_of(L"\\/") + 1);
  return pasta + BALANCA_PROGRAMAS_RELATIVO + ANome;
}

// Gives an empty string when the file has no version block or lacks the string, so a missing value
// fails the caller's expectation.
std::wstring ValorDaVersao(const std::wstring& AArquivo, const std::wstring& ANome) {
  DWORD nada = 0;
  const DWORD tamanho = GetFileVersionInfoSizeW(AArquivo.c_str(), &nada);
  if (tamanho == 0)
    return {};
  std::string bloco(tamanho, '\0');
  if (!GetFileVersionInfoW(AArquivo.c_str(), 0, tamanho, bloco.data()))
    return {};
  void* valor = nullptr;
  UINT comprimento = 0;
  // Only the string table under this language and code page key is looked up; strings filed under
  // another key come back empty.
  const std::wstring chave = L"\\StringFileInfo\\041604B0\\" + ANome;
  if (!VerQueryValueW(bloco.data(), chave.c_str(), &valor, &comprimento) || comprimento == 0)
    return {};
  // The length counts the closing null, so "1.2" reports 4 and 3 are kept. The value points into
  // bloco, hence the copy.
  return std::wstring(static_cast<const wchar_t*>(valor), comprimento - 1);
}

std::string Manifesto(const std::wstring& AArquivo) {
  // Mapped as data, so the program's code does not run.
  HMODULE modulo = LoadLibraryExW(AArquivo.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!modulo)
    return {};
  std::string texto;
  if (HRSRC recurso = FindResourceW(modulo, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
    if (HGLOBAL dados = LoadResource(modulo, recurso))
      texto.assign(static_cast<const char*>(LockResource(dados)), SizeofResource(modulo, recurso));
  // The locked resource lies inside the mapped module, so texto must hold its copy before this.
  FreeLibrary(modulo);
  return texto;
}

TEST(RecursosWin, CadaProgramaTemVersaoIconeEManifesto) {
  const std::wstring versao = L"" BALANCA_VERSAO_LARGA;
  for (const wchar_t* programa :
       {L"balanca-virtual.exe", L"balanca-controle.exe", L"balanca-consulta.exe", L"balanca-ini.exe"}) {
    const std::wstring arquivo = AoLadoDoTeste(programa);
    const std::string nome(arquivo.begin(), arquivo.end());
    EXPECT_EQ(ValorDaVersao(arquivo, L"FileVersion"), versao) << nome;
    EXPECT_EQ(ValorDaVersao(arquivo, L"ProductName"), L"Balan\u00e7a virtual") << nome;
    EXPECT_EQ(ValorDaVersao(arquivo, L"OriginalFilename"), programa) << nome;
    EXPECT_FALSE(ValorDaVersao(arquivo, L"FileDescription").empty()) << nome;
    // Index -1 with null arrays asks only for the icon count, leaving no handles to destroy.
    EXPECT_GE(ExtractIconExW(arquivo.c_str(), -1, nullptr, nullptr, 0), 1u) << nome;
    const std::string manifesto = Manifesto(arquivo);
    EXPECT_NE(manifesto.find("Microsoft.Windows.Common-Controls"), std::string::npos) << nome;
    EXPECT_NE(manifesto.find("<dpiAware"), std::string::npos) << nome;
  }
}

} // namespace
