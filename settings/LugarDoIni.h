#pragma once
// Where an installed program keeps its settings. Beside the executable is
// the rule, as long as that folder is the user's: a program run from its
// build tree or copied anywhere keeps its file there. An installed one
// (/usr/bin, which a user cannot write and root should not litter) keeps
// it in the user's configuration folder instead.

#include <string>

namespace Balanca {

// AAoLado, the file beside the executable, when it exists or when its folder
// is the user's to write; otherwise the file of the same name in
// $XDG_CONFIG_HOME/balanca-virtual/ (~/.config/balanca-virtual/), whose
// folder is made (mode 0700) when missing and ACriarPasta says so: the
// program that saves there, not one that only tells where it is. A folder
// named bin under usr, usr/local or ~/.local is an installed program's,
// whoever may write it. On Windows AAoLado itself.
std::string ArquivoIniDaBalanca(const std::string& AAoLado, bool ACriarPasta = false);

// ArquivoIniDaBalanca of the running executable's ArquivoIni().
std::string ArquivoIniEmUso(bool ACriarPasta = false);

} // namespace Balanca
