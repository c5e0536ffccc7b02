// lancador_em_grupo PROGRAMA [ARGUMENTOS...]: a console program that starts
// PROGRAMA on its own console, in a process group of its own, as a launcher
// or a script may start the scale with no window; it then waits for its end
// and ends with its status. Ctrl+C reaches the launcher as it reaches any
// process of the console, and leaves it waiting.

#include <string>

#include <windows.h>

namespace {

BOOL WINAPI Ignorar(DWORD) {
  return TRUE;
}

// Quoted when it holds a space, as a command line reads it back.
std::wstring Palavra(const std::wstring& AArgumento) {
  return AArgumento.find(L' ') == std::wstring::npos ? AArgumento : L"\"" + AArgumento + L"\"";
}

} // namespace

int wmain(int AQuantos, wchar_t** AArgumentos) {
  if (AQuantos < 2)
    return 2;
  SetConsoleCtrlHandler(&Ignorar, TRUE);
  std::wstring linha = Palavra(AArgumentos[1]);
  for (int i = 2; i < AQuantos; ++i)
    linha += L" " + Palavra(AArgumentos[i]);
  STARTUPINFOW partida{};
  partida.cb = sizeof partida;
  PROCESS_INFORMATION processo{};
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &partida, &processo))
    return 3;
  WaitForSingleObject(processo.hProcess, INFINITE);
  DWORD status = 3;
  GetExitCodeProcess(processo.hProcess, &status);
  return static_cast<int>(status);
}
