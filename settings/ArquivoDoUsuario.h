#pragma once
// Files a user names on the command line or in a command (a scenario to
// play, a log to append to): the settings file's rule on links applies to
// them too, and none of them can freeze the tool. Failures are
// std::system_error carrying the reason; the message of a refused link or
// of a file that is not a regular one is ours, every other one the
// system's.

#include <cstddef>
#include <string>

namespace Balanca {

// The contents of the regular file at APath, at most ATamanhoMaximo bytes
// (EFBIG above). Links are followed as for the settings file: one that
// another user made in a sticky folder anyone may write (such as /tmp) is
// refused. A FIFO, a device or a folder is refused before it is opened,
// so that nothing blocks and no device acts on the opening; a missing file
// is ENOENT.
std::string LerArquivoDoUsuario(const std::string& APath, std::size_t ATamanhoMaximo);

#ifndef _WIN32
// A descriptor for appending to APath (created 0644 when missing), links
// refused as LerArquivoDoUsuario refuses them. Opening never waits: a FIFO
// that no one reads fails at once with ENXIO (a FIFO with its reader is a
// log target like any other). The descriptor blocks on writes, as a log's
// own writer expects.
int AbrirArquivoDoUsuarioParaAcrescentar(const std::string& APath);
#endif

} // namespace Balanca
