#pragma once
// The tool's window on Linux: the controls drawn with Qt, their events
// passed to the core every face of the tool shares (TComportamento), which
// says when to draw its state again.

#include "Comportamento.h"
#include "EventosQt.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmPrincipal : public QWidget, private Balanca::TFace {
  Q_OBJECT

public:
  // AArquivoIni: the settings file, as bytes; the one beside the executable
  // by default.
  explicit TfrmPrincipal(const std::string& AArquivoIni = std::string(),
                         QWidget* AParent = nullptr);
  ~TfrmPrincipal() override;

  // A close that a signal asked for: nobody may be there to answer a dialog,
  // so a failed save goes to standard error, and the program ends even when
  // a dialog is open.
  void FecharPorSinal();
  // As if the user ticked "Monitorar porta...": an error shows its dialog.
  void MarcarMonitoracao();
  // Every ENQ answered as it arrives, instead of at the 500 ms tick.
  void UsarRespostaImediata();

  // The core behind the window and its events, for the control channel.
  Balanca::TComportamento& Comportamento() { return *FComportamento; }
  Balanca::TEventos& Eventos() { return FEventos; }

  QLabel* Image2 = nullptr;
  QGroupBox* gbxConfigAplicativo = nullptr;
  QLabel* Label1 = nullptr;
  QCheckBox* ckbMonitorarPorta = nullptr;
  QComboBox* cbxPortaComunicacao = nullptr;
  QGroupBox* gbxControlePeso = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* btnPesoGerar = nullptr;
  QPushButton* btnPesoEnviar = nullptr;
  QLineEdit* edtPesoAtual = nullptr;
  QGroupBox* gbxSimulacoes = nullptr;
  QPushButton* btnSimularSobrepeso = nullptr;
  QPushButton* btnSimularPesoInstavel = nullptr;
  QPushButton* btnSimularPesoNegativo = nullptr;

protected:
  void closeEvent(QCloseEvent* AEvento) override;
  bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

  // What the core asks of this window.
  void EstadoMudou() override;
  void MostrarErroPadrao(const std::string& AMensagem) override;
  void MostrarErroDoMonitor(const std::string& AMensagem) override;

private:
  void CriarControles();
  void LigarEventos();
  void AtualizarDicasDasPortas();

  TEventosQt FEventos{this};
  std::unique_ptr<Balanca::TComportamento> FComportamento;
  bool FFechandoPorSinal = false;
};
