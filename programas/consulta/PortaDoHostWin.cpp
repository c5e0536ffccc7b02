#include "PortaDoHost.h"

#include "LimitesDaPorta.h"
#include "TextoWin.h"

#include <algorithm>
#include <chrono>

#include <windows.h>

namespace Balanca::Consulta {

namespace {

HANDLE Handle(void* AHandle) {
  return static_cast<HANDLE>(AHandle);
}

// "COM2" is the port COM2 however high its number: the plain name reaches
// only COM1 to COM9, the device namespace every one.
std::wstring NomeDoDispositivo(const std::string& ACaminho) {
  const bool ehPortaCom = ACaminho.size() > 3 && (ACaminho[0] | 0x20) == 'c' &&
                          (ACaminho[1] | 0x20) == 'o' && (ACaminho[2] | 0x20) == 'm' &&
                          std::all_of(ACaminho.begin() + 3, ACaminho.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
  return ParaLargo(ehPortaCom ? "\\\\.\\" + ACaminho : ACaminho);
}

// Raw 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control. DTR
// and RTS keep what the port had, unless a handshake drove them.
bool ConfigurarLinha(HANDLE AHandle) {
  if (GetFileType(AHandle) != FILE_TYPE_CHAR) {
    SetLastError(ERROR_BAD_DEVICE); // a disk file, a pipe: no port
    return false;
  }
  DCB linha{};
  linha.DCBlength = sizeof linha;
  if (!GetCommState(AHandle, &linha))
    return false;
  linha.BaudRate = CBR_9600;
  linha.ByteSize = 8;
  linha.Parity = NOPARITY;
  linha.StopBits = ONESTOPBIT;
  linha.fBinary = TRUE;
  linha.fParity = FALSE;
  linha.fOutxCtsFlow = FALSE;
  linha.fOutxDsrFlow = FALSE;
  linha.fDsrSensitivity = FALSE;
  linha.fOutX = FALSE;
  linha.fInX = FALSE;
  linha.fErrorChar = FALSE;
  linha.fNull = FALSE;
  linha.fAbortOnError = FALSE;
  if (linha.fDtrControl == DTR_CONTROL_HANDSHAKE)
    linha.fDtrControl = DTR_CONTROL_ENABLE;
  if (linha.fRtsControl == RTS_CONTROL_HANDSHAKE || linha.fRtsControl == RTS_CONTROL_TOGGLE)
    linha.fRtsControl = RTS_CONTROL_ENABLE;
  return SetCommState(AHandle, &linha) != 0;
}

} // namespace

TPortaDoHost::TPortaDoHost(const std::string& ACaminho) : FCaminho(ACaminho) {
  // Share mode 0: a host holds its port alone.
  const HANDLE handle =
      CreateFileW(NomeDoDispositivo(ACaminho).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    LancarNaoFoiPossivel("abrir " + FCaminho, static_cast<int>(GetLastError()));
  if (!ConfigurarLinha(handle)) {
    const DWORD erro = GetLastError();
    CloseHandle(handle);
    LancarNaoFoiPossivel("configurar " + FCaminho + " como porta serial", static_cast<int>(erro));
  }
  FHandle = handle;
}

TPortaDoHost::~TPortaDoHost() {
  if (FHandle)
    CloseHandle(Handle(FHandle));
}

void TPortaDoHost::LancarNaoFoiPossivel(const std::string& AAcao, int AErro) const {
  throw EPortaDoHost("não foi possível " + AAcao + ": " +
                     TextoDoErroDoSistema(static_cast<DWORD>(AErro)));
}

// The port's time-outs as DefinirLimitesDaPorta sets them; a refusal fails
// AAcao.
void TPortaDoHost::DefinirLimites(unsigned long ALeitura, unsigned long AEscrita,
                                  const std::string& AAcao) {
  if (!DefinirLimitesDaPorta(FHandle, ALeitura, AEscrita))
    LancarNaoFoiPossivel(AAcao, static_cast<int>(GetLastError()));
}

void TPortaDoHost::DescartarEntrada() {
  if (!PurgeComm(Handle(FHandle), PURGE_RXABORT | PURGE_RXCLEAR))
    LancarNaoFoiPossivel("descartar a entrada de " + FCaminho, static_cast<int>(GetLastError()));
}

void TPortaDoHost::Enviar(std::string_view ADados, TRelogio::time_point APrazo) {
  const std::string acao = "escrever em " + FCaminho;
  // A write limit of 0 would mean none at all.
  DefinirLimites(0, static_cast<DWORD>(std::max(MilissegundosAte(APrazo), 1)), acao);
  DWORD escritos = 0;
  if (!WriteFile(Handle(FHandle), ADados.data(), static_cast<DWORD>(ADados.size()), &escritos,
                 nullptr)) {
    const DWORD erro = GetLastError();
    if (erro != ERROR_TIMEOUT && erro != ERROR_SEM_TIMEOUT)
      LancarNaoFoiPossivel(acao, static_cast<int>(erro));
  }
  if (escritos < ADados.size())
    throw EPortaDoHost("prazo esgotado ao escrever em " + FCaminho);
}

std::string TPortaDoHost::LerOQueHa(unsigned long AMaximo) {
  const std::string acao = "ler de " + FCaminho;
  COMSTAT estado{};
  DWORD erros = 0;
  if (!ClearCommError(Handle(FHandle), &erros, &estado))
    LancarNaoFoiPossivel(acao, static_cast<int>(GetLastError()));
  const DWORD quantos = std::min<DWORD>(estado.cbInQue, AMaximo);
  if (quantos == 0)
    return {};
  DefinirLimites(0, 0, acao);
  std::string dados(quantos, '\0');
  DWORD lidos = 0;
  if (!ReadFile(Handle(FHandle), dados.data(), quantos, &lidos, nullptr))
    LancarNaoFoiPossivel(acao, static_cast<int>(GetLastError()));
  dados.resize(lidos);
  return dados;
}

std::string TPortaDoHost::Receber(TRelogio::time_point APrazo) {
  constexpr DWORD Pedaco = 256;
  if (std::string dados = LerOQueHa(Pedaco); !dados.empty())
    return dados;
  // Nothing waits: one byte, waited for up to the deadline, then whatever
  // came with it.
  const DWORD resta = static_cast<DWORD>(MilissegundosAte(APrazo));
  if (resta == 0)
    return {};
  const std::string acao = "ler de " + FCaminho;
  DefinirLimites(resta, 0, acao);
  char primeiro = 0;
  DWORD lidos = 0;
  if (!ReadFile(Handle(FHandle), &primeiro, 1, &lidos, nullptr))
    LancarNaoFoiPossivel(acao, static_cast<int>(GetLastError()));
  if (lidos == 0)
    return {};
  return std::string(1, primeiro) + LerOQueHa(Pedaco - 1);
}

} // namespace Balanca::Consulta
