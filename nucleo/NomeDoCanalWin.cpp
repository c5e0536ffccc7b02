/*
 * Turns the path of a settings file into the names of a pipe and a mutex, so that different
 * spellings of one path lead to the same pair. The path is first made canonical, then folded to
 * upper case, then hashed, and the hash goes after two fixed prefixes. The folded form feeds only
 * the hash; the caller gets back the canonical path in its own case.
 */
#include "NomeDoCanalWin.h"

#include "HashDoCaminho.h"
#include "TextoWin.h"

#include <string_view>

#include <windows.h>

namespace Balanca {

namespace {

constexpr std::wstring_view PrefixoDoCanal = L"\\\\.\\pipe\\balanca-virtual-";
constexpr std::wstring_view PrefixoDaTrava = L"Local\\balanca-virtual-";

// A wide string filled by a call that tells the size it needs when the
// buffer is short; empty on failure.
template <typename TChamada> std::wstring LerLargo(TChamada AChamada) {
  std::wstring texto(MAX_PATH, L'\0');
  // The returned size means two things: below the buffer's size it is the length written,
  // otherwise the room needed, terminator included. A path of 300 characters returns 301 against
  // the first 260, and the second try returns 300. Three tries bound the loop if the size keeps
  // changing.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    const DWORD tamanho = AChamada(texto.data(), static_cast<DWORD>(texto.size()));
    if (tamanho == 0)
      return {};
    if (tamanho < texto.size()) {
      texto.resize(tamanho);
      return texto;
    }
    texto.resize(tamanho);
  }
  return {};
}

std::wstring CaminhoCompleto(const std::wstring& ACaminho) {
  return LerLargo([&](wchar_t* ATexto, DWORD ATamanho) {
    return GetFullPathNameW(ACaminho.c_str(), ATamanho, ATexto, nullptr);
  });
}

// "\\?\C:\x" to "C:\x" and "\\?\UNC\server\x" to "\\server\x", as users
// write paths.
std::wstring SemPrefixoLongo(std::wstring ACaminho) {
  constexpr std::wstring_view Longo = L"\\\\?\\";
  constexpr std::wstring_view Rede = L"\\\\?\\UNC\\";
  // The longer prefix begins with the shorter one, so it is tested first; otherwise
  // \\?\UNC\server\x would become UNC\server\x.
  if (ACaminho.starts_with(Rede))
    return L"\\\\" + ACaminho.substr(Rede.size());
  if (ACaminho.starts_with(Longo))
    return ACaminho.substr(Longo.size());
  return ACaminho;
}

// What the file or folder at ACaminho really is, links followed; empty when
// it cannot be opened.
std::wstring CaminhoFinal(const std::wstring& ACaminho) {
  // Access 0 is enough to ask for the name. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW
  // open a folder, as CaminhoCanonicoWin needs.
  HANDLE arquivo = CreateFileW(ACaminho.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (arquivo == INVALID_HANDLE_VALUE)
    return {};
  std::wstring final = LerLargo([&](wchar_t* ATexto, DWORD ATamanho) {
    return GetFinalPathNameByHandleW(arquivo, ATexto, ATamanho,
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
  CloseHandle(arquivo);
  return SemPrefixoLongo(std::move(final));
}

} // namespace

std::string CaminhoCanonicoWin(const std::string& AArquivo) {
  const std::wstring completo = CaminhoCompleto(ParaLargo(AArquivo));
  if (completo.empty())
    return AArquivo;
  if (std::wstring final = CaminhoFinal(completo); !final.empty())
    return ParaUtf8(final);
  // The file cannot be opened, so its folder is resolved and the last name put back as typed. The
  // folder keeps its separator: for C:\novo.ini it must be C:\, since C: alone means the drive's
  // current folder.
  const auto barra = completo.find_last_of(L"\\/");
  if (barra != std::wstring::npos && barra + 1 < completo.size())
    if (std::wstring pasta = CaminhoFinal(completo.substr(0, barra + 1)); !pasta.empty())
      return ParaUtf8((pasta.ends_with(L'\\') ? pasta : pasta + L'\\') +
                      completo.substr(barra + 1));
  return ParaUtf8(completo);
}

std::string CaminhoComparavelWin(const std::string& ACanonico) {
  const std::wstring largo = ParaLargo(ACanonico);
  if (largo.empty())
    return {};
  const int tamanho = static_cast<int>(largo.size());
  std::wstring maiusculo(largo.size(), L'\0');
  // The invariant locale keeps the hash independent of the user's language. A result of another
  // length counts as a failure, and the path then keeps its case.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, largo.c_str(), tamanho,
                    maiusculo.data(), tamanho, nullptr, nullptr, 0) != tamanho)
    return ACanonico;
  return ParaUtf8(maiusculo);
}

TCanalDoArquivo CanalDoArquivo(const std::string& AArquivoIni) {
  TCanalDoArquivo canal;
  canal.ArquivoIni = CaminhoCanonicoWin(AArquivoIni);
  const std::wstring hash = ParaLargo(HashDoCaminho(CaminhoComparavelWin(canal.ArquivoIni)));
  canal.Nome = std::wstring(PrefixoDoCanal) + hash;
  canal.Trava = std::wstring(PrefixoDaTrava) + hash;
  return canal;
}

} // namespace Balanca
