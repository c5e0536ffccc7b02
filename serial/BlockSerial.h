#pragma once
// Our serial device object: the operations the scale needs from a serial
// port, each one a blocking call on the caller's thread. One implementation
// per system, chosen by the build: POSIX termios (BlockSerial.cpp) and Win32
// (BlockSerialWin.cpp).

#include <charconv>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// The driver's own terms stay in the implementation.
#ifdef _WIN32
struct _DCB;
struct _COMMTIMEOUTS;
struct _OVERLAPPED;
#else
struct termios;
#endif

namespace Balanca {

// A failure of the serial layer. The message reads
// "Communication error <code>: <description>", the code being the system's
// error number (errno; GetLastError on Windows) and the description naming
// the device, as in "No such file or directory (/dev/ttyS4)".
class ESynaSerError : public std::runtime_error {
public:
  ESynaSerError(int ACodigo, const std::string& ADescricao)
      : std::runtime_error("Communication error " + Numero(ACodigo) + ": " + ADescricao),
        FCodigo(ACodigo), FDescricao(ADescricao) {}
  int ErrorCode() const { return FCodigo; }
  const std::string& ErrorMessage() const { return FDescricao; }

private:
  // The digits whatever the C locale, which the window switches.
  static std::string Numero(int ACodigo) {
    char texto[16];
    const auto fim = std::to_chars(std::begin(texto), std::end(texto), ACodigo).ptr;
    return std::string(texto, fim);
  }

  int FCodigo;
  std::string FDescricao;
};

class TBlockSerial {
public:
  TBlockSerial();
  ~TBlockSerial();
  TBlockSerial(const TBlockSerial&) = delete;
  TBlockSerial& operator=(const TBlockSerial&) = delete;

  // When on, every failure raises ESynaSerError; when off, failures are
  // left in LastError / LastErrorDesc and the operation returns quietly.
  void SetRaiseExcept(bool AValor) { FRaiseExcept = AValor; }

  // Time limit in milliseconds for a write (and a read) to complete.
  void SetDeadlockTimeout(int AMilissegundos) { FDeadlockTimeout = AMilissegundos; }

  // Opens the terminal device at APorta for exclusive use, never blocking and
  // never as our controlling terminal; asserts DTR and RTS and purges both
  // queues. Anything that is not a terminal device is refused untouched. The
  // line settings found there are kept for CloseSocket to put back. On
  // POSIX, APorta may also name a port the tool makes itself ("pty:PATH",
  // "tcp://ADDR:PORT", "rfc2217://ADDR:PORT"; PortaPropria.h): made at
  // the first opening, it outlives every close, so a host keeps its end
  // while the scale closes and reopens; Config then keeps the scale's line
  // without setting it on the host's end.
  void Connect(const std::string& APorta);

  // Line settings: raw, ABaud, ABits data bits, AParidade 'N', 'E' or 'O',
  // AStop 0 for one stop bit and 2 for two, flow control as asked; receiver
  // on, modem status lines ignored, DTR and RTS kept asserted.
  void Config(int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow, bool AHardflow);

  // Purges both queues, puts back the line settings that Connect found, drops
  // RTS and DTR and closes; harmless when closed. Each step is best effort.
  void CloseSocket();

  // Closes, and lets a port the tool made itself for Device() go: its host
  // is hung up, its link removed, its address freed. For any other device,
  // CloseSocket alone. For a port chosen no more, not for a reopening.
  void SoltarPortaPropria();

  // Discards everything in the driver's input and output queues.
  void Purge();

  bool InstanceActive() const { return FHandle != HandleFechado; }
  // The device Connect last opened.
  const std::string& Device() const { return FDevice; }

#ifdef _WIN32
  // The open port's HANDLE, opened for overlapped I/O, for a wait that
  // wakes when bytes arrive (TAvisoDeBytesWin); null while closed. Reading
  // and writing still go through this object.
  void* HandleDaPorta() const { return FHandle; }
  // An event signalled while EscreverOQueCabe has no write under way, so
  // that the port takes more: a watch for room. Null while closed.
  void* EventoDaEscrita() const;
#else
  // The open port's descriptor, for a watch that wakes when bytes arrive;
  // -1 while closed. Reading and writing still go through this object.
  int Descritor() const { return FHandle; }
#endif

  // Bytes now waiting in the driver's input queue.
  int WaitingData();

  // All bytes now waiting, as one chunk; only when none wait, waits up to
  // ATimeout ms for some and raises a time-out error when none came.
  std::string RecvPacket(int ATimeout);

  // Writes all of AData, in one write where the driver takes it; when that
  // has not completed within DeadlockTimeout, discards the pending output and
  // raises a time-out error.
  void SendString(const std::string& AData);

  // SendString, then waits, within the same DeadlockTimeout, until AData
  // has left our end of the line: on a port, once the driver has sent it
  // (SendString's own wait); on a pseudo-terminal, once the program at the
  // other end (the relay of a virtual pair) has read it. When the time runs
  // out first the data stays sent and no error is raised: a peer slow to
  // read is no failure of ours. For the frames a user's act sends, so that
  // whoever acted next finds them on their way to the host, not still here.
  void EnviarAteSerLido(const std::string& AData);

  // For a caller with an event loop of its own, which waits for the port
  // itself and must never wait inside a call. LerOQueHa: what waits now, up
  // to AMaximo bytes, in one read; empty when nothing waits; a host that
  // went away fails (EIO). EscreverOQueCabe: as much of AData as the driver
  // takes now, in one write; how much went, 0 when the driver is full.
  // DesistirDaSaida: the caller's own send limit passed; discards the output
  // the driver still holds, as SendString does then, and fails with the same
  // time-out error. On Windows the bytes EscreverOQueCabe takes go in one
  // overlapped write left under way, and it takes nothing more until that
  // write has ended (EventoDaEscrita); DesistirDaSaida cancels it, and a
  // SendString waits for it first, within its own limit.
  std::string LerOQueHa(std::size_t AMaximo);
  std::size_t EscreverOQueCabe(std::string_view AData);
  void DesistirDaSaida();

  int LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }

private:
  void LimparErro();
  // Records ACodigo with the device's name; raises when RaiseExcept is on.
  // Always false, so that a failing step can `return Falhar(...)`.
  bool Falhar(int ACodigo);
  bool ExigirAberto();
  // Bytes in the input queue, or -1 after a failure (a host gone included).
  int BytesNaFila();
  // Reads what is waiting, up to about AQuantos bytes; false after a failure.
  bool LerDisponivel(int AQuantos, std::string& ADados);
#ifndef _WIN32
  void ConectarNaPropria();
  bool FPropria = false; // FHandle is a copy of a pair's master of our own
#endif

#ifdef _WIN32
  void GuardarLinhaOriginal();
  // EscreverOQueCabe's write under way, if any: 0 once it ended well, or
  // none is under way; ERROR_IO_INCOMPLETE while it goes on, unless
  // AEsperar; the reason when it failed.
  unsigned long ConcluirEscrita(bool AEsperar);
  // Waits for that write up to AMs, and cancels it past them. 0 or the
  // reason, ERROR_TIMEOUT for a cancelled one.
  unsigned long EsperarEscrita(unsigned long AMs);
  // Ends that write at once: its bytes are given up.
  void CancelarEscrita();
  using THandle = void*; // the port's HANDLE
  static constexpr THandle HandleFechado = nullptr;
  THandle FPosse = nullptr; // the named object that marks the port as ours
  // The line settings and time-outs Connect found, to be put back; empty
  // when unknown.
  std::unique_ptr<_DCB> FLinhaOriginal;
  std::unique_ptr<_COMMTIMEOUTS> FLimitesOriginais;
  // EscreverOQueCabe's write: its OVERLAPPED, whose event lives with the
  // open port, and its bytes, which must outlive it.
  std::unique_ptr<_OVERLAPPED> FEscrita;
  std::string FBytesDaEscrita;
  bool FEscritaEmCurso = false;
#else
  using THandle = int; // the port's descriptor
  static constexpr THandle HandleFechado = -1;
  // The line settings Connect found, to be put back; empty when unknown.
  std::unique_ptr<termios> FLinhaOriginal;
#endif
  THandle FHandle = HandleFechado;
  bool FRaiseExcept = false;
  int FDeadlockTimeout = 30000;
  int FLastError = 0;
  std::string FLastErrorDesc;
  std::string FDevice;
};

} // namespace Balanca
