#pragma once
// The tool's one window: the controls, the handlers behind them, the port
// connection and the request monitor.

#include "BlockSerial.h"
#include "Protocolo.h"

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

class TfrmPrincipal : public QWidget {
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

private:
  // The control channel runs the same handlers the controls do.
  friend class TServidorControle;

  void CriarControles();
  void LigarEventos();

  void FormCreate();
  void FormClose();
  void btnPesoGerarClick();
  void btnPesoEnviarClick();
  void btnSimularSobrepesoClick();
  void btnSimularPesoInstavelClick();
  void btnSimularPesoNegativoClick();
  void ckbMonitorarPortaClick();
  void cbxPortaComunicacaoChange();
  void LerSerial();

  void AtivarComunicacao();
  // ACausa: what made the frame go, for the traffic log.
  void EnviarResposta(std::string_view AComando, std::string_view ACausa);
  void Simular(std::string_view ACodigo);
  void PrepararComunicacao();
  void LiberarComunicacao();
  void LigarMonitoracaoSeMarcada();
  bool ComunicacaoLiberada() const;
  void PararMonitoracaoComErro(const QString& AMensagem);
  void PrepararRespostaImediata();
  void LiberarRespostaImediata();
  void PararMonitoracao();
  void FecharPorta();
  // Keeps the error for the state report and logs it; ANaJanela: it is also
  // shown in a dialog.
  void RegistrarErro(const QString& AMensagem, bool ANaJanela);

  void RestaurarPorta();
  void AvisarPortaForaDaLista(const std::string& APorta) const;
  void SalvarPorta();
  void SalvarPortaSemDialogo();
  std::string LerIni(std::string_view AChave) const;
  void GravarIni(std::string_view AChave, std::string_view AValor) const;
  std::string PortaSelecionada() const;
  void AtualizarDicasDasPortas();

  std::string LeituraAtual() const;
  void DefinirLeitura(std::string_view ALeitura);

  // Runs a handler so that no error escapes into the event loop: whatever
  // it raises is shown in the default error box and the program goes on.
  template <typename TAcao> void Executar(TAcao AAcao);

  std::string FArquivoIni;
  Balanca::TFormatoNumero FFormato;
  std::unique_ptr<Balanca::TBlockSerial> FDevice;
  QTimer* FTimer = nullptr;
  TMonitorImediato* FMonitorImediato = nullptr; // only with immediate replies
  bool FFechado = false;
  bool FFechandoPorSinal = false;

  // What the state report tells.
  std::string FDispositivoAberto; // empty while the port is closed
  unsigned long long FPedidosRespondidos = 0;
  unsigned long long FPedacosIgnorados = 0;
  QString FUltimoErro;
  QString FUltimoErroEm;
  // Set while a control command runs, so the log tells who sent a frame.
  std::string FOrigem;
};
