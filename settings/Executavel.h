#pragma once
// Where the running executable lives, asked of the system; one
// implementation per system, chosen by the build.

#include <string>

namespace Balanca {

// The executable's full path in UTF-8 (bytes as they are on POSIX); the empty
// text when the system cannot tell.
std::string CaminhoDoExecutavel();

} // namespace Balanca
