// peso_na_janela: the text of the running window's weight box, in UTF-8, as
// the control channel's test reads it to see a command reach the window.
// Status 1 when no window answers.

#include "Identificadores.h"

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr UINT TempoLimite = 5000;

// The box's text; false when the window does not answer in time.
bool LerTexto(HWND AControle, std::wstring& ATexto) {
  wchar_t texto[64] = {};
  DWORD_PTR copiados = 0;
  if (!SendMessageTimeoutW(AControle, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(texto),
                           SMTO_ABORTIFHUNG, TempoLimite, &copiados))
    return false;
  ATexto.assign(texto, copiados);
  return true;
}

} // namespace

int main() {
  HWND janela = FindWindowW(L"TfrmPrincipal", nullptr);
  HWND caixa = janela ? GetDlgItem(janela, IdEdtPesoAtual) : nullptr;
  std::wstring texto;
  if (!caixa || !LerTexto(caixa, texto))
    return 1;
  std::string utf8(static_cast<std::size_t>(texto.size()) * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  std::printf("%s\n", utf8.c_str());
  return 0;
}
