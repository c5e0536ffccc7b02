#pragma once
// The traffic log: one line per event (what came from the port, what went
// out and why, the port opened and closed, every error), each with the time
// to the millisecond. Lines go to standard error, to a file when asked, and
// to whoever follows the log through the control channel.

#include <QByteArray>
#include <QObject>

#include <string>
#include <string_view>

class TRegistroTrafego : public QObject {
  Q_OBJECT

public:
  static TRegistroTrafego& Instancia();

  // The tool writes to standard error; the window alone, as in the tests,
  // writes nowhere unless asked.
  void EscreverNoErroPadrao(bool AEscrever) { FErroPadrao = AEscrever; }
  // Appends to APath from now on. Throws std::system_error when it cannot
  // be opened.
  void AbrirArquivo(const std::string& APath);

  void Registrar(std::string_view AEvento);

signals:
  // The whole line, time and line break included.
  void LinhaRegistrada(const QByteArray& ALinha);

private:
  TRegistroTrafego() = default;
  ~TRegistroTrafego() override;

  bool FErroPadrao = false;
  int FArquivo = -1;
};

namespace Balanca {

inline void RegistrarNoTrafego(std::string_view AEvento) {
  TRegistroTrafego::Instancia().Registrar(AEvento);
}

} // namespace Balanca
