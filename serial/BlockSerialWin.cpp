#include "BlockSerial.h"

#include "LimitesDaPorta.h"
#include "ParametrosDaLinha.h"
#include "Relogio.h"
#include "TextoWin.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include <windows.h>

namespace Balanca {

namespace {

using std::chrono::milliseconds;

// How much EscreverOQueCabe hands the port in one write: the output queue
// PrepararPorta asks for. As on POSIX, where the driver's queue takes a few
// KiB, the caller keeps the rest, and sees progress each time the port has
// taken a queue's worth: its send limit counts from there.
constexpr std::size_t TamanhoDaEscrita = 4096;

HANDLE Handle(void* AHandle) {
  return static_cast<HANDLE>(AHandle);
}

// "COM3" means the port COM3 however high its number: the plain name only
// works up to COM9, the device namespace for every one.
std::wstring NomeDoDispositivo(const std::string& APorta) {
  const bool soNome =
      APorta.size() > 3 && (APorta[0] | 0x20) == 'c' && (APorta[1] | 0x20) == 'o' &&
      (APorta[2] | 0x20) == 'm' &&
      std::all_of(APorta.begin() + 3, APorta.end(), [](char C) { return C >= '0' && C <= '9'; });
  return ParaLargo(soNome ? "\\\\.\\" + APorta : APorta);
}

// Wine lets a second handle open a port that is held with share mode 0, as
// Windows does not. A named object per port keeps a second device of ours
// out there too, in this process or another, with the words Windows has for
// a port in use. Null, and ERROR_ACCESS_DENIED in ACodigo, when the port is
// taken.
HANDLE TomarPosse(const std::wstring& ADispositivo, DWORD& ACodigo) {
  const std::wstring porta =
      ADispositivo.starts_with(L"\\\\.\\") ? ADispositivo.substr(4) : ADispositivo;
  std::wstring nome = L"BalancaVirtual.Porta.";
  for (wchar_t letra : porta) {
    if (letra == L'\\')
      letra = L'/'; // no backslash in an object's name
    else if (letra >= L'a' && letra <= L'z')
      letra = static_cast<wchar_t>(letra - L'a' + L'A');
    nome += letra;
  }
  const HANDLE posse = CreateMutexW(nullptr, FALSE, nome.c_str());
  ACodigo = GetLastError();
  if (posse && ACodigo != ERROR_ALREADY_EXISTS) {
    ACodigo = 0;
    return posse;
  }
  if (posse) {
    CloseHandle(posse);
    ACodigo = ERROR_ACCESS_DENIED;
  }
  return nullptr;
}

// A pseudo-terminal behind Wine, and some USB adapters, have no modem lines
// and refuse to set them; the port works without them, so that refusal is no
// failure. 0 or the reason.
DWORD MudarLinhaDeModem(HANDLE AHandle, DWORD AFuncao) {
  if (EscapeCommFunction(AHandle, AFuncao))
    return 0;
  const DWORD erro = GetLastError();
  return erro == ERROR_NOT_SUPPORTED ? 0 : erro;
}

DWORD MudarLinhasDeModem(HANDLE AHandle, bool ALigar) {
  if (const DWORD erro = MudarLinhaDeModem(AHandle, ALigar ? SETDTR : CLRDTR))
    return erro;
  return MudarLinhaDeModem(AHandle, ALigar ? SETRTS : CLRRTS);
}

// The input queue is always ours to drop; the output queue only while it
// still holds bytes of ours. Behind Wine a pseudo-terminal never reports
// any, and a flush there reaches across to the other end and drops what it
// was given and has not read yet: a frame already sent, lost to the purge
// that follows it. Wine flushes the output queue for an abort too, so the
// abort goes with the clear. 0 or the reason.
DWORD PurgarFilas(HANDLE AHandle) {
  COMSTAT estado{};
  DWORD erros = 0;
  DWORD filas = PURGE_RXABORT | PURGE_RXCLEAR;
  if (!ClearCommError(AHandle, &erros, &estado) || estado.cbOutQue > 0)
    filas |= PURGE_TXABORT | PURGE_TXCLEAR;
  return PurgeComm(AHandle, filas) ? 0 : GetLastError();
}

// Asks for the 4096-byte input queue, raises DTR and RTS and purges the
// queues. 0 or the reason.
DWORD PrepararPorta(HANDLE AHandle) {
  if (!SetupComm(AHandle, 4096, 4096))
    return GetLastError();
  if (const DWORD erro = MudarLinhasDeModem(AHandle, true))
    return erro;
  return PurgarFilas(AHandle);
}

BYTE ParidadeDoDcb(TParidade AParidade) {
  switch (AParidade) {
  case TParidade::Par:
    return EVENPARITY;
  case TParidade::Impar:
    return ODDPARITY;
  case TParidade::Nenhuma:
    break;
  }
  return NOPARITY;
}

// The same line as MontarLinha builds on POSIX: binary, the asked speed,
// size, parity and stop bits, flow control as asked, DTR and RTS on, the
// modem status inputs ignored. False for a value the port cannot take.
bool MontarDcb(DCB& ADcb, int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
               bool AHardflow) {
  const std::optional<DWORD> velocidade = CodigoDaVelocidade(ABaud);
  const std::optional<TParidade> paridadeLida = LerParidade(AParidade);
  if (!velocidade || !paridadeLida || ABits < 5 || ABits > 8 || (AStop != 0 && AStop != 2))
    return false;
  const BYTE paridade = ParidadeDoDcb(*paridadeLida);
  ADcb.BaudRate = *velocidade;
  ADcb.ByteSize = static_cast<BYTE>(ABits);
  ADcb.Parity = paridade;
  ADcb.StopBits = AStop == 2 ? TWOSTOPBITS : ONESTOPBIT;
  ADcb.fBinary = TRUE;
  ADcb.fParity = paridade != NOPARITY;
  ADcb.fOutxCtsFlow = AHardflow;
  ADcb.fOutxDsrFlow = FALSE;
  ADcb.fDtrControl = DTR_CONTROL_ENABLE;
  ADcb.fDsrSensitivity = FALSE;
  ADcb.fTXContinueOnXoff = TRUE;
  ADcb.fOutX = ASoftflow;
  ADcb.fInX = ASoftflow;
  ADcb.fErrorChar = FALSE;
  ADcb.fNull = FALSE;
  ADcb.fRtsControl = AHardflow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  ADcb.fAbortOnError = FALSE;
  ADcb.XonChar = 0x11;
  ADcb.XoffChar = 0x13;
  ADcb.XonLim = 1024;
  ADcb.XoffLim = 1024;
  return true;
}

// One read or write on the port, opened for overlapped I/O so that a wait
// for arriving bytes can stay under way beside it (TAvisoDeBytesWin), waited
// for whole on the caller's thread as a plain call would be: the port's
// time-outs bound it. Each gets an event of its own, since the port's handle
// is also signalled by the completion of that other wait.
class TOperacaoSobreposta {
public:
  TOperacaoSobreposta() { FSobreposto.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~TOperacaoSobreposta() {
    if (FSobreposto.hEvent)
      CloseHandle(FSobreposto.hEvent);
  }
  TOperacaoSobreposta(const TOperacaoSobreposta&) = delete;
  TOperacaoSobreposta& operator=(const TOperacaoSobreposta&) = delete;

  // 0, with the bytes moved in AFeitos, or the reason.
  DWORD Ler(HANDLE AHandle, void* ADados, DWORD AQuantos, DWORD& AFeitos) {
    if (!FSobreposto.hEvent)
      return GetLastError();
    return Concluir(AHandle, ReadFile(AHandle, ADados, AQuantos, nullptr, &FSobreposto), AFeitos);
  }
  DWORD Escrever(HANDLE AHandle, const void* ADados, DWORD AQuantos, DWORD& AFeitos) {
    if (!FSobreposto.hEvent)
      return GetLastError();
    return Concluir(AHandle, WriteFile(AHandle, ADados, AQuantos, nullptr, &FSobreposto), AFeitos);
  }

private:
  DWORD Concluir(HANDLE AHandle, BOOL AIniciada, DWORD& AFeitos) {
    AFeitos = 0;
    if (!AIniciada)
      if (const DWORD erro = GetLastError(); erro != ERROR_IO_PENDING)
        return erro;
    return GetOverlappedResult(AHandle, &FSobreposto, &AFeitos, TRUE) ? 0 : GetLastError();
  }

  OVERLAPPED FSobreposto{};
};

} // namespace

void TBlockSerial::Connect(const std::string& APorta) {
  CloseSocket();
  LimparErro();
  FDevice = APorta;
  const std::wstring dispositivo = NomeDoDispositivo(APorta);
  // Share mode 0: nobody else opens the port while we hold it. Overlapped,
  // so that immediate replies can keep a wait for bytes under way on it.
  const HANDLE handle = CreateFileW(dispositivo.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Falhar(static_cast<int>(GetLastError()));
    return;
  }
  // Only a character device is a port: not a disk file, and not what Wine
  // opens for a COM name whose device is missing (a handle of no type).
  DWORD erro = GetFileType(handle) == FILE_TYPE_CHAR ? 0 : ERROR_BAD_DEVICE;
  HANDLE posse = nullptr;
  if (erro == 0)
    posse = TomarPosse(dispositivo, erro);
  if (erro == 0)
    erro = PrepararPorta(handle);
  if (erro != 0) {
    if (posse)
      CloseHandle(posse);
    CloseHandle(handle);
    Falhar(static_cast<int>(erro));
    return;
  }
  // Signalled while no write of EscreverOQueCabe is under way: there is
  // room from the start.
  auto escrita = std::make_unique<OVERLAPPED>();
  escrita->hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (!escrita->hEvent) {
    erro = GetLastError();
    CloseHandle(posse);
    CloseHandle(handle);
    Falhar(static_cast<int>(erro));
    return;
  }
  FHandle = handle;
  FPosse = posse;
  FEscrita = std::move(escrita);
  GuardarLinhaOriginal();
}

void* TBlockSerial::EventoDaEscrita() const {
  return FEscrita ? FEscrita->hEvent : nullptr;
}

// What the port was set to before us goes back at the close: another
// program sharing the port later finds it as it left it.
void TBlockSerial::GuardarLinhaOriginal() {
  auto linha = std::make_unique<DCB>();
  linha->DCBlength = sizeof(DCB);
  auto limites = std::make_unique<COMMTIMEOUTS>();
  if (GetCommState(Handle(FHandle), linha.get()) &&
      GetCommTimeouts(Handle(FHandle), limites.get())) {
    FLinhaOriginal = std::move(linha);
    FLimitesOriginais = std::move(limites);
  }
}

void TBlockSerial::Config(int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
                          bool AHardflow) {
  LimparErro();
  if (!ExigirAberto())
    return;
  DCB linha{};
  linha.DCBlength = sizeof linha;
  if (!GetCommState(Handle(FHandle), &linha)) {
    Falhar(static_cast<int>(GetLastError()));
    return;
  }
  if (!MontarDcb(linha, ABaud, ABits, AParidade, AStop, ASoftflow, AHardflow)) {
    Falhar(ERROR_INVALID_PARAMETER);
    return;
  }
  if (!SetCommState(Handle(FHandle), &linha)) {
    Falhar(static_cast<int>(GetLastError()));
    return;
  }
  if (const DWORD erro = MudarLinhasDeModem(Handle(FHandle), true))
    Falhar(static_cast<int>(erro));
}

void TBlockSerial::CloseSocket() {
  if (FHandle == HandleFechado)
    return;
  // Each step is best effort: the handle must be given back anyway.
  CancelarEscrita();
  PurgarFilas(Handle(FHandle));
  if (FLinhaOriginal) {
    SetCommState(Handle(FHandle), FLinhaOriginal.get());
    SetCommTimeouts(Handle(FHandle), FLimitesOriginais.get());
  }
  FLinhaOriginal.reset();
  FLimitesOriginais.reset();
  MudarLinhasDeModem(Handle(FHandle), false);
  CloseHandle(Handle(FHandle));
  CloseHandle(Handle(FPosse));
  CloseHandle(FEscrita->hEvent);
  FHandle = HandleFechado;
  FPosse = nullptr;
  FEscrita.reset();
  FBytesDaEscrita.clear();
}

void TBlockSerial::Purge() {
  LimparErro();
  if (!ExigirAberto())
    return;
  CancelarEscrita();
  if (const DWORD erro = PurgarFilas(Handle(FHandle)))
    Falhar(static_cast<int>(erro));
}

int TBlockSerial::BytesNaFila() {
  COMSTAT estado{};
  DWORD erros = 0;
  if (!ClearCommError(Handle(FHandle), &erros, &estado))
    return Falhar(static_cast<int>(GetLastError())), -1;
  return static_cast<int>(std::min<DWORD>(estado.cbInQue, INT_MAX));
}

int TBlockSerial::WaitingData() {
  LimparErro();
  if (!ExigirAberto())
    return 0;
  return std::max(BytesNaFila(), 0);
}

bool TBlockSerial::LerDisponivel(int AQuantos, std::string& ADados) {
  // Exactly what the driver reported: bytes still arriving belong to the
  // next call, so a host that never pauses cannot keep us reading.
  if (!DefinirLimitesDaPorta(Handle(FHandle), 0, 0))
    return Falhar(static_cast<int>(GetLastError()));
  const std::size_t antes = ADados.size();
  ADados.resize(antes + static_cast<std::size_t>(AQuantos));
  DWORD lidos = 0;
  const DWORD erro = TOperacaoSobreposta().Ler(Handle(FHandle), ADados.data() + antes,
                                               static_cast<DWORD>(AQuantos), lidos);
  ADados.resize(antes + lidos);
  return erro == 0 || Falhar(static_cast<int>(erro));
}

std::string TBlockSerial::RecvPacket(int ATimeout) {
  LimparErro();
  std::string dados;
  if (!ExigirAberto())
    return dados;
  const int esperando = BytesNaFila();
  if (esperando < 0 || (esperando > 0 && !LerDisponivel(esperando, dados)))
    return {};
  if (!dados.empty())
    return dados;
  // None waits: one byte, waited for up to ATimeout, then whatever came with it.
  const DWORD espera = static_cast<DWORD>(std::max(ATimeout, 1));
  if (!DefinirLimitesDaPorta(Handle(FHandle), espera, 0)) {
    Falhar(static_cast<int>(GetLastError()));
    return {};
  }
  char primeiro = 0;
  DWORD lidos = 0;
  if (const DWORD erro = TOperacaoSobreposta().Ler(Handle(FHandle), &primeiro, 1, lidos)) {
    Falhar(static_cast<int>(erro));
    return {};
  }
  if (lidos == 0) {
    Falhar(ERROR_TIMEOUT);
    return {};
  }
  dados.assign(1, primeiro);
  const int resto = BytesNaFila();
  if (resto < 0 || (resto > 0 && !LerDisponivel(resto, dados)))
    return {};
  return dados;
}

void TBlockSerial::SendString(const std::string& AData) {
  LimparErro();
  if (!ExigirAberto())
    return;
  const auto prazo = TRelogio::now() + milliseconds(std::max(FDeadlockTimeout, 0));
  // One WriteFile for the whole frame, bounded by the deadline; then the
  // frame counts as sent once it has left the driver, not when the driver
  // took it: a purge right after would otherwise drop it. Behind what
  // EscreverOQueCabe left under way, which goes first, within the same limit.
  DWORD erro = EsperarEscrita(static_cast<DWORD>(std::max(MilissegundosAte(prazo), 0)));
  if (erro == 0 && !DefinirLimitesDaPorta(Handle(FHandle), 0,
                                          static_cast<DWORD>(std::max(MilissegundosAte(prazo), 1))))
    erro = GetLastError();
  DWORD escritos = 0;
  if (erro == 0)
    erro = TOperacaoSobreposta().Escrever(Handle(FHandle), AData.data(),
                                          static_cast<DWORD>(AData.size()), escritos);
  if (erro == 0 && escritos < AData.size())
    erro = ERROR_TIMEOUT;
  while (erro == 0) {
    COMSTAT estado{};
    DWORD erros = 0;
    if (!ClearCommError(Handle(FHandle), &erros, &estado))
      erro = GetLastError();
    else if (estado.cbOutQue == 0)
      break;
    else if (TRelogio::now() >= prazo)
      erro = ERROR_TIMEOUT;
    else
      Sleep(1); // a few bytes at the slowest line speed take milliseconds
  }
  if (erro == ERROR_TIMEOUT || erro == ERROR_SEM_TIMEOUT)
    PurgeComm(Handle(FHandle), PURGE_TXABORT | PURGE_TXCLEAR); // no late rest as a stray frame
  if (erro != 0)
    Falhar(static_cast<int>(erro));
}

// SendString already waits until the frame has left the driver; a relay
// behind a COM port is out of this program's sight.
void TBlockSerial::EnviarAteSerLido(const std::string& AData) {
  SendString(AData);
}

std::string TBlockSerial::LerOQueHa(std::size_t AMaximo) {
  LimparErro();
  std::string dados;
  if (!ExigirAberto())
    return dados;
  const int esperando = BytesNaFila();
  if (esperando <= 0)
    return dados;
  const int quantos = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(esperando), AMaximo));
  if (!LerDisponivel(quantos, dados))
    return {};
  return dados;
}

std::size_t TBlockSerial::EscreverOQueCabe(std::string_view AData) {
  LimparErro();
  if (!ExigirAberto())
    return 0;
  // Each write the port ends at once makes room for the next; the first one
  // that does not stays under way, and the port takes nothing more until
  // it ends. So the caller's thread never waits here.
  std::size_t foram = 0;
  while (foram < AData.size()) {
    if (const DWORD erro = ConcluirEscrita(false)) {
      if (erro != ERROR_IO_INCOMPLETE)
        Falhar(static_cast<int>(erro));
      return foram;
    }
    // No limit of the port's own: the caller's send limit ends a write
    // that stalls, through DesistirDaSaida.
    if (!DefinirLimitesDaPorta(Handle(FHandle), 0, 0))
      return Falhar(static_cast<int>(GetLastError())), foram;
    FBytesDaEscrita.assign(AData.substr(foram, TamanhoDaEscrita));
    if (!WriteFile(Handle(FHandle), FBytesDaEscrita.data(),
                   static_cast<DWORD>(FBytesDaEscrita.size()), nullptr, FEscrita.get()))
      if (const DWORD erro = GetLastError(); erro != ERROR_IO_PENDING) {
        SetEvent(FEscrita->hEvent); // nothing under way: room again
        return Falhar(static_cast<int>(erro)), foram;
      }
    FEscritaEmCurso = true;
    foram += FBytesDaEscrita.size();
  }
  return foram;
}

DWORD TBlockSerial::ConcluirEscrita(bool AEsperar) {
  if (!FEscritaEmCurso)
    return 0;
  DWORD feitos = 0;
  if (!GetOverlappedResult(Handle(FHandle), FEscrita.get(), &feitos, AEsperar)) {
    const DWORD erro = GetLastError();
    if (erro != ERROR_IO_INCOMPLETE)
      FEscritaEmCurso = false;
    return erro;
  }
  FEscritaEmCurso = false;
  return feitos < FBytesDaEscrita.size() ? ERROR_TIMEOUT : 0;
}

DWORD TBlockSerial::EsperarEscrita(DWORD AMs) {
  if (!FEscritaEmCurso)
    return 0;
  if (WaitForSingleObject(FEscrita->hEvent, AMs) == WAIT_OBJECT_0)
    return ConcluirEscrita(true);
  CancelarEscrita();
  return ERROR_TIMEOUT;
}

void TBlockSerial::CancelarEscrita() {
  if (!FEscritaEmCurso)
    return;
  // This write alone: the wait for arriving bytes stays under way.
  CancelIoEx(Handle(FHandle), FEscrita.get());
  ConcluirEscrita(true);
}

void TBlockSerial::DesistirDaSaida() {
  LimparErro();
  if (!ExigirAberto())
    return;
  CancelarEscrita();
  PurgeComm(Handle(FHandle), PURGE_TXABORT | PURGE_TXCLEAR); // no late rest as a stray frame
  Falhar(ERROR_TIMEOUT);
}

} // namespace Balanca
