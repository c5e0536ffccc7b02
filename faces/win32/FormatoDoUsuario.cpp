/*
 * Builds the number format from the user's Windows regional settings, with "," and "." as
 * fallbacks.
 */
#include "FormatoDoUsuario.h"

#include "TextoWin.h"

#include <windows.h>

Balanca::TFormatoNumero FormatoDoUsuario() {
  const auto ler = [](LCTYPE ATipo, const char* APadrao) {
    wchar_t texto[8] = {};
    // The count includes the terminating null: 0 is a failure, 1 an empty separator.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, ATipo, texto, 8) <= 1)
      return std::string(APadrao);
    return Balanca::ParaUtf8(texto);
  };
  return {ler(LOCALE_SDECIMAL, ","), ler(LOCALE_STHOUSAND, ".")};
}
