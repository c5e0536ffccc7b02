/*
 * Converts between UTF-8 and the UTF-16 of the Windows calls, and uses that to return system
 * messages and command-line arguments as UTF-8.
 */
#include "TextoWin.h"

#include <climits>

#include <windows.h>

#include <shellapi.h>

namespace Balanca {

std::wstring ParaLargo(std::string_view ATexto) {
  // The Windows call takes an int length and fails on 0, so empty or larger texts give an empty
  // result.
  if (ATexto.empty() || ATexto.size() > INT_MAX)
    return {};
  const int tamanho = static_cast<int>(ATexto.size());
  // The first call only measures. As the length is explicit, no terminator is counted and the
  // second call fills the string exactly.
  const int largos = MultiByteToWideChar(CP_UTF8, 0, ATexto.data(), tamanho, nullptr, 0);
  std::wstring resultado(static_cast<std::size_t>(largos), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, ATexto.data(), tamanho, resultado.data(), largos);
  return resultado;
}

std::string ParaUtf8(std::wstring_view ATexto) {
  if (ATexto.empty() || ATexto.size() > INT_MAX)
    return {};
  const int tamanho = static_cast<int>(ATexto.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, ATexto.data(), tamanho, nullptr, 0, nullptr, nullptr);
  std::string resultado(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, ATexto.data(), tamanho, resultado.data(), bytes, nullptr,
                      nullptr);
  return resultado;
}

std::string TextoDoErroDoSistema(unsigned long ACodigo) {
  wchar_t* texto = nullptr;
  const DWORD tamanho = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ACodigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  // When no message is found texto stays null: the view is empty, LocalFree accepts null, and the
  // code's number becomes the text.
  std::wstring_view palavras(texto, texto ? tamanho : 0);
  while (!palavras.empty() &&
         (palavras.back() == L'\n' || palavras.back() == L'\r' || palavras.back() == L' '))
    palavras.remove_suffix(1);
  std::string resultado = ParaUtf8(palavras);
  LocalFree(texto);
  if (resultado.empty())
    resultado = "Error " + std::to_string(ACodigo);
  return resultado;
}

std::vector<std::string> ArgumentosDaLinhaDeComando() {
  int quantos = 0;
  LPWSTR* argumentos = CommandLineToArgvW(GetCommandLineW(), &quantos);
  std::vector<std::string> lidos;
  for (int i = 1; argumentos && i < quantos; ++i)
    lidos.push_back(ParaUtf8(argumentos[i]));
  // One block holds the array and its strings, so it is freed once, after the copies are made.
  LocalFree(argumentos);
  return lidos;
}

} // namespace Balanca
