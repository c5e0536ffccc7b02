#pragma once
// The window's behaviour, one implementation for every toolkit: the handlers
// behind the controls, the request monitor and its states, the port
// connection and the settings at start and close. A window only draws the
// controls, passes their events here through Executar, and gives back what
// TJanela asks; so the Qt window and the Win32 one cannot drift apart in
// what the host gets.

#include "BlockSerial.h"
#include "Janela.h"
#include "Protocolo.h"

#include <memory>
#include <string>
#include <string_view>

namespace Balanca {

class TComportamento {
public:
  // AArquivoIni: the settings file, as bytes. AFormato: the user's number
  // format, for the weight box.
  TComportamento(TJanela& AJanela, std::string AArquivoIni, TFormatoNumero AFormato);
  ~TComportamento();
  TComportamento(const TComportamento&) = delete;
  TComportamento& operator=(const TComportamento&) = delete;

  // --- Program start and end
  // Restores the saved port and prepares the device (the timer paused).
  void FormCreate();
  // Saves the selected port, showing a failure in the default error box,
  // and lets the timer and the port go all the same: a window that refused
  // to close would keep the port locked. Runs once; later calls do nothing.
  void FormClose();
  // The same for a close that a signal asked for: nobody may be there to
  // answer a dialog, so a failed save goes to the traffic log only.
  void FormCloseSemDialogo();

  // --- Handlers: each raises its error; a window runs them through Executar.
  void btnPesoGerarClick();
  void btnPesoEnviarClick();
  void btnSimularSobrepesoClick();
  void btnSimularPesoInstavelClick();
  void btnSimularPesoNegativoClick();
  void ckbMonitorarPortaClick();
  void cbxPortaComunicacaoChange();
  // The timer's tick; halts monitoring with the monitor's dialog on error.
  void LerSerial();

  // Runs AAcao so that no error escapes into the event loop: whatever it
  // raises is logged and shown in the default error box.
  template <typename TAcao> void Executar(TAcao AAcao) {
    try {
      AAcao();
    } catch (const std::exception& erro) {
      MostrarErro(erro.what());
    } catch (...) {
      MostrarErro(ErroDesconhecido);
    }
  }

  // --- The port and the monitor, for the control channel and the
  // immediate monitor.
  // Opens the selected port afresh at 9600 8N1; raises on failure.
  void AtivarComunicacao();
  void PararMonitoracao();
  void PararMonitoracaoComErro(const std::string& AMensagem);
  void LigarMonitoracaoSeMarcada();
  bool ComunicacaoLiberada() const;
  // From now on ARespostaImediata (kept by the window, which keeps it alive
  // until FormClose) answers requests instead of the tick.
  void UsarRespostaImediata(TRespostaImediata& ARespostaImediata);
  // Monitoring is ticked and running: not stopped by an error.
  bool MonitoracaoLigada() const;

  // The payload the current reading gives now, and the device the selected
  // port leads to now.
  std::string StrAEnviar() const;
  std::string DispositivoEscolhido() const;
  void ContarPedidoRespondido() { ++FPedidosRespondidos; }
  void ContarPedacoIgnorado() { ++FPedacosIgnorados; }
  // Keeps the error for the state report and logs it; ANaJanela: it is
  // also shown in a dialog.
  void RegistrarErro(const std::string& AMensagem, bool ANaJanela);
  // Who sends the frames from now on, for the log ("" for the window).
  void DefinirOrigem(std::string AOrigem) { FOrigem = std::move(AOrigem); }

  // --- What the state report tells.
  TBlockSerial* Device() const { return FDevice.get(); }
  const std::string& ArquivoIni() const { return FArquivoIni; }
  const TFormatoNumero& Formato() const { return FFormato; }
  std::string LerIni(std::string_view AChave) const;
  unsigned long long PedidosRespondidos() const { return FPedidosRespondidos; }
  unsigned long long PedacosIgnorados() const { return FPedacosIgnorados; }
  const std::string& UltimoErro() const { return FUltimoErro; }
  const std::string& UltimoErroEm() const { return FUltimoErroEm; }

  static constexpr int IntervaloMonitoracao = 500;
  static constexpr std::string_view ErroDesconhecido = "Erro desconhecido";

private:
  void MostrarErro(std::string_view AMensagem);
  // ACausa: what made the frame go, for the traffic log.
  void EnviarResposta(std::string_view AComando, std::string_view ACausa);
  void Simular(std::string_view ACodigo);
  void ResponderSeForPedido(const std::string& ADados);
  void PrepararComunicacao();
  void LiberarComunicacao();
  void FecharPorta();

  void RestaurarPorta();
  void AvisarPortaForaDaLista(const std::string& APorta) const;
  void SalvarPorta();
  void GravarIni(std::string_view AChave, std::string_view AValor) const;

  TJanela& FJanela;
  std::string FArquivoIni;
  TFormatoNumero FFormato;
  std::unique_ptr<TBlockSerial> FDevice;
  bool FLiberada = false;
  bool FFechado = false;
  TRespostaImediata* FRespostaImediata = nullptr;

  std::string FDispositivoAberto; // empty while the port is closed
  unsigned long long FPedidosRespondidos = 0;
  unsigned long long FPedacosIgnorados = 0;
  std::string FUltimoErro;
  std::string FUltimoErroEm;
  std::string FOrigem;
};

// The message as the default error box shows it: a full stop appended when
// the last character's code lies above that of the full stop.
std::string TextoDoErroPadrao(std::string_view AMensagem);
// The request monitor's dialog: its title and its text.
inline constexpr std::string_view TituloDoErroDoMonitor = "Erro";
std::string TextoDoErroDoMonitor(std::string_view AMensagem);

} // namespace Balanca
