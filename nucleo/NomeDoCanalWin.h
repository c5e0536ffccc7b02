#pragma once
// Where a running tool is reached on Windows: a named pipe whose name comes
// from the settings file it works on, so that the tool and balanca-controle
// meet from the file alone, whatever folder each was started in.

#include <string>

namespace Balanca {

struct TCanalDoArquivo {
  std::string ArquivoIni; // the settings file, canonical, in UTF-8
  std::wstring Nome;      // \\.\pipe\balanca-virtual-<hash>
  std::wstring Trava;     // Local\balanca-virtual-<hash>: a mutex, held while the tool runs
};

// The settings file's full path with links, short names and dots resolved
// (GetFinalPathNameByHandleW); a file that does not exist yet is resolved
// through its folder. In UTF-8, as the system spells it.
std::string CaminhoCanonicoWin(const std::string& AArquivo);

// The path as Windows compares paths: letters folded to upper case, so that
// C:\Caixa\BALANCA-VIRTUAL.INI and c:\caixa\balanca-virtual.ini name one
// file and one channel.
std::string CaminhoComparavelWin(const std::string& ACanonico);

TCanalDoArquivo CanalDoArquivo(const std::string& AArquivoIni);

} // namespace Balanca
