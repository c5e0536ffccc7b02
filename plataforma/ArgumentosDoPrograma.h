#pragma once
// A program's arguments after its name, in UTF-8 on every system. On
// Windows they are read from the wide command line: the narrow argv of main
// holds only what the ANSI code page can write, and a folder named "Balança"
// there may lose its letters.

#include <string>
#include <vector>

#ifdef _WIN32
#include "TextoWin.h"
#endif

namespace Balanca {

inline std::vector<std::string> ArgumentosDoPrograma([[maybe_unused]] int argc,
                                                     [[maybe_unused]] char* argv[]) {
#ifdef _WIN32
  return ArgumentosDaLinhaDeComando();
#else
  return {argv + 1, argv + argc};
#endif
}

} // namespace Balanca
