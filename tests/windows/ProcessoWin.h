#pragma once
// A Windows program run as a user runs it from a console, its output and its
// errors caught apart, for the tests of the programs we ship.

#include <string>
#include <vector>

#include <windows.h>

namespace TestesSerialWin {

struct TResultado {
  DWORD Status = 0;
  std::string Saida; // stdout, as written (Windows line ends included)
  std::string Erros; // stderr
};

class TProcessoWin {
public:
  // Starts AExecutavel with AArgumentos, none of which may hold a double
  // quote; its input is NUL. Throws when it does not start.
  TProcessoWin(const std::wstring& AExecutavel, const std::vector<std::string>& AArgumentos);
  // Ends a program that is still running.
  ~TProcessoWin();
  TProcessoWin(const TProcessoWin&) = delete;
  TProcessoWin& operator=(const TProcessoWin&) = delete;

  // Waits up to AMilissegundos for the end; throws when it did not come, and
  // the program is then ended.
  TResultado Aguardar(DWORD AMilissegundos);

private:
  PROCESS_INFORMATION FProcesso{};
  HANDLE FSaida;
  HANDLE FErros;
};

// ARelativo taken from the folder of this test's executable
// ("../balanca-consulta.exe"), as a Windows path.
std::wstring AoLadoDoTeste(const std::string& ARelativo);

} // namespace TestesSerialWin
