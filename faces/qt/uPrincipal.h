#pragma once
// The tool's one window on Linux: the controls drawn with Qt, their events
// passed to the behaviour every window of the tool shares (TComportamento).

#include "Comportamento.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TMonitorImediato;

class TfrmPrincipal : public QWidget, private Balanca::TJanela {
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

  // What the behaviour asks of this window.
  std::string PortaSelecionada() const override;
  void SelecionarPorta(int AIndice) override;
  bool MonitoracaoMarcada() const override;
  void MarcarMonitoracao(bool AMarcada) override;
  std::string LeituraAtual() const override;
  void DefinirLeitura(std::string_view ALeitura) override;
  void MostrarErroPadrao(const std::string& AMensagem) override;
  void MostrarErroDoMonitor(const std::string& AMensagem) override;
  void IniciarTimer() override;
  void PararTimer() override;
  bool TimerAtivo() const override;
  void ProcessarEventos() override;
  void Registrar(std::string_view AEvento) override;

private:
  // The control channel runs the same handlers the controls do.
  friend class TServidorControle;

  void CriarControles();
  void LigarEventos();
  void PrepararRespostaImediata();
  void LiberarRespostaImediata();
  void AtualizarDicasDasPortas();

  std::unique_ptr<Balanca::TComportamento> FComportamento;
  QTimer* FTimer = nullptr;
  TMonitorImediato* FMonitorImediato = nullptr; // only with immediate replies
  bool FFechandoPorSinal = false;
};
