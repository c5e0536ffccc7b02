#pragma once
// Our texts are UTF-8 everywhere; Windows speaks UTF-16 in its wide calls.
// Only the wide calls are used, so that no name depends on the ANSI code page.

#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

// UTF-8 to UTF-16; bytes that are no UTF-8 become U+FFFD.
std::wstring ParaLargo(std::string_view ATexto);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ParaUtf8(std::wstring_view ATexto);

// The system's words for the error ACodigo (a GetLastError value) in the
// user's language, without the line end Windows puts after them;
// "Error <n>" when the system has none.
std::string TextoDoErroDoSistema(unsigned long ACodigo);

// The program's arguments after its name, in UTF-8, read from the wide
// command line: the narrow argv of main holds only what the ANSI code page
// can write, and a folder named "Balança" there may lose its letters.
std::vector<std::string> ArgumentosDaLinhaDeComando();

} // namespace Balanca
