// dica_na_janela: the text of the tooltip the running window shows now, in
// UTF-8, as the window test reads it once the mouse rests on a control.
// Status 1 when no tooltip of the window is showing.

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr UINT TempoLimite = 5000;

struct TBusca {
  HWND Janela = nullptr;
  HWND Dica = nullptr;
};

BOOL CALLBACK Examinar(HWND AJanela, LPARAM ABusca) {
  auto& busca = *reinterpret_cast<TBusca*>(ABusca);
  wchar_t classe[32] = {};
  GetClassNameW(AJanela, classe, 32);
  if (IsWindowVisible(AJanela) && GetWindow(AJanela, GW_OWNER) == busca.Janela &&
      std::wstring(classe) == L"tooltips_class32") {
    busca.Dica = AJanela;
    return FALSE;
  }
  return TRUE;
}

} // namespace

int main() {
  TBusca busca;
  busca.Janela = FindWindowW(L"TfrmPrincipal", nullptr);
  if (!busca.Janela)
    return 1;
  EnumWindows(&Examinar, reinterpret_cast<LPARAM>(&busca));
  if (!busca.Dica)
    return 1;
  wchar_t texto[1024] = {};
  DWORD_PTR copiados = 0;
  if (!SendMessageTimeoutW(busca.Dica, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(texto),
                           SMTO_ABORTIFHUNG, TempoLimite, &copiados) ||
      copiados == 0)
    return 1;
  std::string utf8(static_cast<std::size_t>(copiados) * 3, '\0');
  utf8.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, texto,
                                                           static_cast<int>(copiados), utf8.data(),
                                                           static_cast<int>(utf8.size()), nullptr,
                                                           nullptr)));
  std::fputs(utf8.c_str(), stdout);
  return 0;
}
