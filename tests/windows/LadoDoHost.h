#pragma once
// The host's end of the serial pair, seen from Windows: plain Win32 calls on
// the port that the test run leads to the pair's other end, so that what the
// device under test sends is read by code that shares nothing with it.

#include <string>
#include <string_view>

#include <windows.h>

namespace TestesSerialWin {

// COM1 leads to the scale's end of the pair, COM2 to the host's, COM3 to a
// device that never exists (scripts/windows.sh sets them up).
inline constexpr const char* PortaDaBalanca = "\\\\.\\COM1";
inline constexpr const wchar_t* PortaDoHost = L"\\\\.\\COM2";
inline constexpr const char* PortaInexistente = "\\\\.\\COM3";

class TLadoDoHost {
public:
  TLadoDoHost();
  ~TLadoDoHost();
  TLadoDoHost(const TLadoDoHost&) = delete;
  TLadoDoHost& operator=(const TLadoDoHost&) = delete;

  void Escrever(std::string_view ABytes);
  // Reads until AQuantos bytes came or AMilissegundos passed; what came.
  std::string Ler(std::size_t AQuantos, DWORD AMilissegundos);
  // Reads until nothing more comes for AQuieto ms; what came.
  std::string LerAteSilencio(DWORD AQuieto);

private:
  HANDLE FHandle;
};

// Calls ACondicao every few milliseconds until it holds or AMilissegundos
// pass; whether it held.
template <typename TCondicao> bool EsperarAte(DWORD AMilissegundos, TCondicao ACondicao) {
  const ULONGLONG fim = GetTickCount64() + AMilissegundos;
  while (!ACondicao()) {
    if (GetTickCount64() >= fim)
      return false;
    Sleep(5);
  }
  return true;
}

} // namespace TestesSerialWin
