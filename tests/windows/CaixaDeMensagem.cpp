// caixa_de_mensagem: the text of the message box the tool shows (its title
// is the application's name), in UTF-8; then the box's OK, as a user
// would click it, unless the argument --deixar leaves the box up. Status 1
// when no such box is up.

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr const wchar_t* TituloDaCaixa = L"Balança virtual";
// The static control that holds a message box's text.
constexpr int IdDoTexto = 0xFFFF;

BOOL CALLBACK Examinar(HWND AJanela, LPARAM AAchada) {
  wchar_t classe[16] = {};
  wchar_t titulo[64] = {};
  GetClassNameW(AJanela, classe, 16);
  GetWindowTextW(AJanela, titulo, 64);
  if (IsWindowVisible(AJanela) && std::wstring(classe) == L"#32770" &&
      std::wstring(titulo) == TituloDaCaixa) {
    *reinterpret_cast<HWND*>(AAchada) = AJanela;
    return FALSE;
  }
  return TRUE;
}

std::string EmUtf8(const std::wstring& ATexto) {
  std::string utf8(ATexto.size() * 3, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, ATexto.data(), static_cast<int>(ATexto.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

} // namespace

int main(int AQuantos, char** AArgumentos) {
  const bool deixar = AQuantos > 1 && std::string(AArgumentos[1]) == "--deixar";
  HWND caixa = nullptr;
  EnumWindows(&Examinar, reinterpret_cast<LPARAM>(&caixa));
  HWND texto = caixa ? GetDlgItem(caixa, IdDoTexto) : nullptr;
  if (!texto)
    return 1;
  std::wstring lido(static_cast<std::size_t>(GetWindowTextLengthW(texto)) + 1, L'\0');
  lido.resize(static_cast<std::size_t>(GetWindowTextW(texto, lido.data(), static_cast<int>(lido.size()))));
  std::fputs(EmUtf8(lido).c_str(), stdout);
  if (!deixar)
    PostMessageW(caixa, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
