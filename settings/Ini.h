#pragma once
// The settings file beside the executable: one INI file whose section
// "CONFIG" keeps the chosen port. Every call opens and releases the file by
// itself; nothing is cached.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr std::string_view SecaoConfig = "CONFIG";
inline constexpr std::string_view ChavePortaComunicacao = "PortaComunicacao";

// A save that could not be done; the message names the file and the reason.
class EGravacaoIni : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The running executable's own path with its extension replaced by ".INI"
// (or ".INI" appended when it has none). The working directory plays no part.
std::string ArquivoIni();
std::string ArquivoIni(const std::string& APathAplicativo);

// The value of AChave in ASecao, names compared without regard to case; the
// empty text when the file, the section or the key is missing or unreadable.
std::string LerIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave);

// Writes AValor under AChave in ASecao, changing only that line (or adding
// the key, the section or the file when missing); every other byte stays.
// Throws EGravacaoIni when the file cannot be written; it is then untouched.
void GravarIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave,
               std::string_view AValor);

} // namespace Balanca
