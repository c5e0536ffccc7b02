#pragma once
// The settings file beside the executable: one INI file whose section
// "CONFIG" keeps the chosen port. Every call opens and releases the file by
// itself; nothing is cached.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr std::string_view SecaoConfig = "CONFIG";
inline constexpr std::string_view ChavePortaComunicacao = "PortaComunicacao";

// The largest settings file read or written (16 MiB): above it the file reads
// as missing and a save fails, so that a huge or endless file costs neither
// memory nor time.
inline constexpr std::size_t TamanhoMaximoDoArquivoIni = 16u * 1024u * 1024u;

// A save that could not be done; the message names the file and the reason.
class EGravacaoIni : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The running executable's own path with its extension replaced by ".INI"
// (or ".INI" appended when it has none). The working directory plays no part.
// Only the file name's own extension counts: "/opt/v1.2/balanca" gives
// "/opt/v1.2/balanca.INI", "app.exe" gives "app.INI", and a name that only
// starts with a dot has no extension (".balanca" gives ".balanca.INI").
// ArquivoIni() reads the path from /proc/self/exe (GetModuleFileNameW on
// Windows); it is the empty text when that cannot be read (no /proc), and so
// is ArquivoIni(""). The empty path reads as missing and cannot be saved.
std::string ArquivoIni();
std::string ArquivoIni(const std::string& APathAplicativo);

// The value of AChave in ASecao, names compared without regard to case; the
// empty text when the file, the section or the key is missing or unreadable.
// Never throws and never prints: a directory or a device in the file's place,
// a file above TamanhoMaximoDoArquivoIni, binary garbage all read as
// missing. Reading changes nothing. The INI grammar (comments, CRLF, spaces,
// repeated names) is described in EditorIni.h.
std::string LerIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave);

// Writes AValor under AChave in ASecao, changing only that line (or adding
// the key, the section or the file when missing); every other byte stays.
// Throws EGravacaoIni when the file cannot be written; it is then untouched.
// Where a missing key or section goes is told at TextoComValor (EditorIni.h).
// The save is atomic: a temporary file beside the old one, with its
// permission bits, synced and renamed over it; only a writable file in a
// folder that refuses the temporary file is written in place. An edit that
// another program makes to the file meanwhile is kept: the value is written
// again into the edited text. Temporary files that an earlier save left when
// it was killed are removed. A symbolic link is written through: its target
// changes, the link stays. The file is written at every
// call, even when the value is already there, so that a file that cannot be
// saved is reported at once. The message of EGravacaoIni reads
//   Não foi possível gravar o arquivo de configuração "<AArquivo>": <reason>
// where the reason is the system's (strerror: "Permission denied", "Is a
// directory", "Not a directory", "File too large" for a file that is or would
// grow above 16 MiB...) or names a section, key or value that cannot be
// written (empty, with a line break, a '=' in a key, space at its ends).
// "Resource temporarily unavailable" (EAGAIN) means that another program kept
// changing the file throughout.
void GravarIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave,
               std::string_view AValor);

// Removes the line of AChave in ASecao (its first line, the one that is read)
// and nothing else. A missing key, section or file is no error; the file is
// then not written at all. Saved and reported as GravarIni does.
void RemoverIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave);

} // namespace Balanca
