#pragma once
// Our serial device object on POSIX termios: the operations the scale needs
// from a serial port, each one a blocking call on the caller's thread.

#include <stdexcept>
#include <string>

namespace Balanca {

// A failure of the serial layer. The message reads
// "Communication error <code>: <description>", the code being the system's
// error number and the description naming the device, as in
// "No such file or directory (/dev/ttyS4)".
class ESynaSerError : public std::runtime_error {
public:
  ESynaSerError(int ACodigo, const std::string& ADescricao);
  int ErrorCode() const { return FCodigo; }
  const std::string& ErrorMessage() const { return FDescricao; }

private:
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
  bool RaiseExcept() const { return FRaiseExcept; }
  void SetRaiseExcept(bool AValor) { FRaiseExcept = AValor; }

  // Time limit in milliseconds for a write (and a read) to complete.
  int DeadlockTimeout() const { return FDeadlockTimeout; }
  void SetDeadlockTimeout(int AMilissegundos) { FDeadlockTimeout = AMilissegundos; }

  // Opens the terminal device at APorta for exclusive use, never blocking and
  // never as our controlling terminal; asserts DTR and RTS and purges both
  // queues. Anything that is not a terminal device is refused untouched.
  void Connect(const std::string& APorta);

  // Line settings: raw, ABaud, ABits data bits, AParidade 'N', 'E' or 'O',
  // AStop 0 for one stop bit and 2 for two, flow control as asked; receiver
  // on, modem status lines ignored, DTR and RTS kept asserted.
  void Config(int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow, bool AHardflow);

  // Purges both queues, drops RTS and DTR and closes; harmless when closed.
  void CloseSocket();

  // Discards everything in the driver's input and output queues.
  void Purge();

  bool InstanceActive() const { return FHandle >= 0; }

  // The open port's descriptor, for a watch that wakes when bytes arrive;
  // -1 while closed. Reading and writing still go through this object.
  int Handle() const { return FHandle; }

  // Bytes now waiting in the driver's input queue.
  int WaitingData();

  // All bytes now waiting, as one chunk; only when none wait, waits up to
  // ATimeout ms for some and raises a time-out error when none came.
  std::string RecvPacket(int ATimeout);

  // Writes all of AData, in one write where the driver takes it; when that
  // has not completed within DeadlockTimeout, discards the pending output and
  // raises a time-out error.
  void SendString(const std::string& AData);

  int LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }

  // The device path given to the last Connect.
  const std::string& Device() const { return FDevice; }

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

  int FHandle = -1;
  bool FRaiseExcept = false;
  int FDeadlockTimeout = 30000;
  int FLastError = 0;
  std::string FLastErrorDesc;
  std::string FDevice;
};

} // namespace Balanca
