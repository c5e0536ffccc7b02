/*
 * Opens the host's port for blocking calls and moves raw bytes through it, throwing when the port
 * does not open or a transfer fails. SetCommTimeouts replaces all limits of the one shared handle,
 * so each transfer sets its own just before it runs.
 */
#include "LadoDoHost.h"

#include <stdexcept>

namespace TestesSerialWin {

TLadoDoHost::TLadoDoHost()
    : FHandle(CreateFileW(PortaDoHost, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (FHandle == INVALID_HANDLE_VALUE)
    throw std::runtime_error("the host's end (COM2) does not open: error " +
                             std::to_string(GetLastError()));
  // Bytes queued before this point must not be read as this run's.
  PurgeComm(FHandle, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

TLadoDoHost::~TLadoDoHost() {
  CloseHandle(FHandle);
}

void TLadoDoHost::Escrever(std::string_view ABytes) {
  COMMTIMEOUTS limites{};
  limites.WriteTotalTimeoutConstant = 10000;
  SetCommTimeouts(FHandle, &limites);
  DWORD escritos = 0;
  if (!WriteFile(FHandle, ABytes.data(), static_cast<DWORD>(ABytes.size()), &escritos, nullptr) ||
      escritos != ABytes.size())
    throw std::runtime_error("the host could not write");
}

std::string TLadoDoHost::Ler(std::size_t AQuantos, DWORD AMilissegundos) {
  std::string dados;
  const ULONGLONG fim = GetTickCount64() + AMilissegundos;
  while (dados.size() < AQuantos) {
    const ULONGLONG agora = GetTickCount64();
    if (agora >= fim)
      break;
    COMMTIMEOUTS limites{};
    // Grants only the time still left: of 500 ms with 120 gone, 380. It is above zero here, since
    // 0 would mean no limit.
    limites.ReadTotalTimeoutConstant = static_cast<DWORD>(fim - agora);
    SetCommTimeouts(FHandle, &limites);
    char bloco[4096];
    DWORD lidos = 0;
    const DWORD pedir = static_cast<DWORD>(std::min(AQuantos - dados.size(), sizeof bloco));
    if (!ReadFile(FHandle, bloco, pedir, &lidos, nullptr))
      throw std::runtime_error("the host could not read");
    dados.append(bloco, lidos);
  }
  return dados;
}

std::string TLadoDoHost::LerAteSilencio(DWORD AQuieto) {
  std::string dados;
  for (;;) {
    // With 200 ms and a last byte at 150, this read ends at 200 and the next, empty, at 400.
    const std::string bloco = Ler(65536, AQuieto);
    if (bloco.empty())
      return dados;
    dados += bloco;
  }
}

} // namespace TestesSerialWin
