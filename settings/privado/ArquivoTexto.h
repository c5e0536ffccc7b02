#pragma once
// A whole small text file: read with a size cap, and changed so that neither
// a crash nor another program's edit made meanwhile is lost. One
// implementation per system behind this one header: ArquivoTexto.cpp on
// POSIX, ArquivoTextoWin.cpp on Windows (where the save goes through
// ReplaceFileW). Failures are std::system_error carrying the system's error
// number; the callers turn them into their own errors.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace Balanca {

// The largest settings file read or written: above it the file reads as
// missing and a save fails (EFBIG), so that a huge or endless file costs
// neither memory nor time. A settings file of ours holds a few lines.
inline constexpr std::size_t TamanhoMaximoArquivoTexto = 16u * 1024u * 1024u;

// The path a write to APath lands on: symbolic links followed, also when the
// last one leads nowhere yet (its target is then the file to create). A
// relative link is resolved from the folder holding it. Throws
// std::system_error (ELOOP) for a chain of more than 40 links, and for a
// link in a sticky folder anyone may write (such as /tmp) that belongs
// neither to the user nor to the folder's owner, as the kernel refuses to
// follow it under fs.protected_symlinks. Windows has no such rule.
std::string DestinoFinal(const std::string& APath);

// The contents of the regular file at APath (links followed as DestinoFinal
// does, refused links included), or nullopt
// when there is no file there (ENOENT). Throws std::system_error for
// everything else: no permission, a directory (EISDIR) or another kind of
// file in its place, a file above TamanhoMaximoArquivoTexto (EFBIG), a read
// error. With AExigirEscrita it also fails when the file could not be opened
// for writing (a read-only file: EACCES, EROFS, EPERM). Changes nothing.
std::optional<std::string> LerArquivoTexto(const std::string& APath, bool AExigirEscrita = false);

// The new text of a file from its current one (empty when there is none);
// nullopt to leave the file as it is (and not create it).
using TMudancaDeTexto = std::function<std::optional<std::string>(const std::string& AAtual)>;

// How many times a change is made afresh because the file changed under it.
inline constexpr int TentativasDeMudanca = 10;

// Applies AMudanca to the file at APath (links written through: their target
// changes) or creates it:
// - Atomic where the folder allows: the new text goes to a temporary file
//   ".NAME.XXXXXX" beside it, with the old file's permission bits and owner
//   (where allowed; a new file gets 0666 less the umask), synced, and renamed
//   over the old one, so that the path holds either the whole old file or the
//   whole new one.
// - In place when the folder refuses the temporary file but the file itself
//   may be written (a writable file in a folder of the administrator's):
//   written over and synced. A crash halfway can leave it damaged; there is
//   no other way to save it at all.
// - Right before the file is replaced, it is checked to be what was read
//   (the same file, size, times to the nanosecond and bytes). When another
//   program has changed it, the change is made again on the new text, up to
//   TentativasDeMudanca times (then EAGAIN). Savers of ours in one folder take
//   turns (a lock on the folder), so that they never undo each other.
// - Temporary files that an earlier save left when it died are removed; one
//   that a live save holds (each holds a lock on its own) stays.
// On failure the file is untouched, nothing is left beside it, and
// std::system_error is thrown. AAntesDeConferir, when given, runs right
// before each check: tests use it to change the file at that moment.
void MudarArquivoTexto(const std::string& APath, const TMudancaDeTexto& AMudanca,
                       const std::function<void()>& AAntesDeConferir = {});

} // namespace Balanca
