#pragma once
// A whole small text file on POSIX: read with a size cap, and replaced
// atomically. Failures are std::system_error carrying the system's error
// number; the callers turn them into their own errors.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Balanca {

// The largest settings file read or written: above it the file reads as
// missing and a save fails (EFBIG), so that a huge or endless file costs
// neither memory nor time. A settings file of ours holds a few lines.
inline constexpr std::size_t TamanhoMaximoArquivoTexto = 16u * 1024u * 1024u;

// The path a write to APath lands on: symbolic links followed, also when the
// last one leads nowhere yet (its target is then the file to create). A
// relative link is resolved from the folder holding it. Throws
// std::system_error (ELOOP) for a chain of more than 40 links.
std::string DestinoFinal(const std::string& APath);

// The contents of the regular file at APath (links followed), or nullopt
// when there is no file there (ENOENT). Throws std::system_error for
// everything else: no permission, a directory (EISDIR) or another kind of
// file in its place, a file above TamanhoMaximoArquivoTexto (EFBIG), a read
// error. With AExigirEscrita it also fails when the file could not be opened
// for writing (a read-only file: EACCES, EROFS, EPERM). Changes nothing.
std::optional<std::string> LerArquivoTexto(const std::string& APath, bool AExigirEscrita = false);

// Replaces the file at APath (no link: call DestinoFinal first) by ATexto, or
// creates it, so that at every moment the path holds either the whole old
// file or the whole new one: writes a temporary file beside it (mkstemp),
// gives it the old file's permission bits (and owner, where allowed; a new
// file gets 0666 less the umask), syncs it to disk and renames it over the
// old one. On failure the temporary file is removed, the old file is
// untouched, and std::system_error is thrown.
void SubstituirArquivoTexto(const std::string& APath, std::string_view ATexto);

} // namespace Balanca
