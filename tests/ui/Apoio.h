#pragma once
// What the window tests need around the window: a host end of a virtual
// serial pair, a settings file in a temporary folder, and a hand that reads
// and dismisses the modal dialogs the window shows.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

// The host's end of a pseudo-terminal pair. The slave path is what the tool
// opens; a slave descriptor of our own keeps the line up while the tool
// closes and reopens its end before every reply. Fault tests can also make
// the host go away or hold the line's output, as a stalled host does.
class THost {
public:
  THost();
  ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // The device end the tool opens, "/dev/pts/N".
  const std::string& Caminho() const { return FCaminho; }
  int Mestre() const { return FMestre; }

  // Writes all of ABytes; false when the line would not take them within
  // AMilissegundos. The window's events run while it waits.
  bool Escrever(const std::string& ABytes, int AMilissegundos = 10000);
  // Reads until AQuantos bytes came or AMilissegundos passed, letting the
  // window's events run meanwhile.
  std::string Ler(std::size_t AQuantos, int AMilissegundos);
  // Reads and drops whatever the tool has sent so far.
  void Descartar();
  // Whether the tool has set its line up: a fresh pty is in cooked mode.
  bool LinhaConfigurada() const;
  // Bytes the host wrote that the tool has not read yet.
  int BytesNaoLidosPelaFerramenta() const;

  // Holds or releases the device end's output, as a flow-control stop does:
  // the tool's writes can then not complete.
  void SegurarSaida(bool ASegurar);

  // The host end goes away: both of our descriptors close, so the tool's end
  // sees a hang-up.
  void Sumir();

private:
  int FMestre = -1;
  int FEscravo = -1; // keeps the line up while the tool reopens its end
  std::string FCaminho;
};

// A dialog as the user saw it.
struct TDialogoVisto {
  QString Titulo;
  QString Texto;
  QMessageBox::Icon Icone = QMessageBox::NoIcon;
  QStringList Botoes;
};

// Watches for modal message boxes, records them and presses their button.
class TRespondedor : public QObject {
public:
  TRespondedor();
  QList<TDialogoVisto> Vistos;

private:
  void Olhar();
  QTimer FRelogio;
};

// Bytes written out as in a protocol trace: "02 30 31 03".
std::string Hex(const std::string& ABytes);

std::string Quadro(const std::string& AComando);
