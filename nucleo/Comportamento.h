#pragma once
// What a scale does, one implementation for every face: the state a face
// shows (the current reading, the selected port, monitoring ticked), the
// handlers behind the controls, both request monitors (the 500 ms tick and
// immediate replies), the port connection and the settings at start and
// close. A face passes what the user did here through Executar, and draws
// again when TFace::EstadoMudou says so; so no face can drift from another
// in what the host gets.

#include "Agenda.h"
#include "FilaDeAdiadas.h"
#include "BlockSerial.h"
#include "Eventos.h"
#include "Face.h"
#include "LeitorDePedidos.h"
#include "Modelo.h"
#include "FalhasNaLinha.h"
#include "Protocolo.h"
#include "Registro.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

// How far a frame must have gone before its send returns: into the driver,
// or out of the tool's end of the line (TBlockSerial::EnviarAteSerLido).
enum class TAteOndeEnviar { Driver, ForaDaPonta };

// Each ENQ answered as it arrives instead of at the tick (MonitorImediato.h).
class TRespostaImediata {
public:
  virtual ~TRespostaImediata() = default;
  virtual void Ligar() = 0;
  virtual void Desligar() = 0;
  // The port is about to close: a monitor listening there lets its
  // descriptor go and listens again, on the port then chosen, once the
  // event loop is back.
  virtual void PortaFechada() = 0;
  // Listening, or about to: on and not halted.
  virtual bool Ligado() const = 0;
  // Writes AQuadro on the port listened to, without reopening or purging
  // it; false, with nothing written, when it is not listening there.
  // AResposta: a reply to a request, counted as answered once it has left.
  // ForaDaPonta: when nothing waits ahead of it, returns once it has left.
  virtual bool EnviarSeEscutando(const std::string& AQuadro, bool AResposta,
                                 TAteOndeEnviar AAteOnde = TAteOndeEnviar::Driver) = 0;
  // Frames waiting for room on the line, or requests read and not yet
  // answered.
  virtual bool TemSaidaPorSair() const = 0;
};

// The window's title, " - ANome" after it when a name is given (--nome).
std::string TituloDaJanela(std::string_view ANome = {});

class TComportamento {
public:
  // AArquivoIni: the settings file, as bytes. AFormato: the user's number
  // format, for the reading.
  TComportamento(TFace& AFace, TEventos& AEventos, std::string AArquivoIni,
                 TFormatoNumero AFormato);
  ~TComportamento();
  TComportamento(const TComportamento&) = delete;
  TComportamento& operator=(const TComportamento&) = delete;

  // --- Program start and end
  // Restores the saved port and prepares the device (the timer paused);
  // with RespostaImediata=1 in [CONFIG], answers each ENQ as it comes.
  void FormCreate();
  // Saves the selected port, showing a failure in the default error box,
  // and lets the monitors and the port go all the same: a face that refused
  // to close would keep the port locked. Runs once; later calls do nothing.
  void FormClose();
  // The same for a close that a signal asked for: nobody may be there to
  // answer a dialog, so a failed save goes to the traffic log only.
  void FormCloseSemDialogo();

  // --- What a face shows.
  const std::string& Leitura() const { return FLeitura; }
  // -1 when no port is selected.
  int IndiceDaPorta() const { return FIndiceDaPorta; }
  // The selected port's name ("" when none).
  std::string PortaSelecionada() const;
  bool MonitoracaoMarcada() const { return FMonitoracaoMarcada; }
  bool RespostaImediataLigada() const { return FRespostaImediata != nullptr; }

  // --- Handlers: each raises its error; a face runs them through Executar.
  void btnPesoGerarClick();
  void btnPesoEnviarClick();
  void btnSimularSobrepesoClick();
  void btnSimularPesoInstavelClick();
  void btnSimularPesoNegativoClick();
  // The user ticked or unticked the box.
  void ckbMonitorarPortaClick(bool AMarcada);
  // The user chose the port at AIndice in the list (-1: none).
  void cbxPortaComunicacaoChange(int AIndice);
  // The tick; halts monitoring with the monitor's dialog on error.
  void LerSerial();
  // A new reading, as the weight command sets it. A settling under way
  // ends here: the reading set last is the one that holds.
  void DefinirLeitura(std::string_view ALeitura);

  // --- What a host's test sets up: faults on the wire and a settling.
  // "silencio N", "atraso MS", "corte N", "ruido N" or "nenhuma"
  // (FalhasNaLinha.h); raises, changing nothing, for anything else.
  void DefinirFalha(std::string_view AArgumentos);
  std::string DescreverFalhas() const { return FFalhas.Descrever(); }
  // The reading goes unstable (IIIII to every request) now and becomes
  // ALeitura AMs milliseconds from now, as an item placed on the platter.
  void Estabilizar(std::string ALeitura, int AMs);
  // "1,234 em 350 ms" while a settling is pending, "" when none.
  std::string DescreverEstabilizacao() const;

  // What the user did at a window's controls: Executar, with the JSON
  // log's origem "janela" for all that follows from it.
  template <typename TAcao> void ExecutarDaJanela(TAcao AAcao) {
    const TOrigemNoRegistro origem(OrigemDaJanela);
    Executar(AAcao);
  }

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

  // Ticks the box and makes sure at once that monitoring runs: the selected
  // port open and readable. Raises when it is not, with monitoring halted,
  // so that a script hears it now and not at the next tick.
  void LigarMonitoracaoAgora();

  // --- The port and the monitors.
  // Opens the selected port afresh at 9600 8N1; raises on failure.
  void AtivarComunicacao();
  void PararMonitoracao();
  void PararMonitoracaoComErro(const std::string& AMensagem);
  void LigarMonitoracaoSeMarcada();
  bool ComunicacaoLiberada() const;
  // From now on each ENQ is answered as it arrives.
  void UsarRespostaImediata();
  // Weights read and written as a Brazilian scale does, whatever the
  // user's locale (--formato-brasileiro, FormatoBrasileiro=1); a weight
  // already set keeps its grams.
  void UsarFormatoBrasileiro();
  // Monitoring is ticked and running: not stopped by an error.
  bool MonitoracaoLigada() const;

  // The payload the current reading gives now, and the device the selected
  // port leads to now.
  std::string StrAEnviar() const;
  // --- The model played (Modelo.h): read from [CONFIG] at start; the
  // command line and the control commands change it after.
  const TModelo& Modelo() const { return FModelo; }
  // --protocolo and --linha, each when given; raises EAjusteDoModelo.
  void UsarOpcoesDoModelo(const std::string& AProtocolo, const std::string& ALinha);
  void DefinirProtocolo(TProtocolo AProtocolo);
  void DefinirPreco(long long APrecoPorKg);
  // The frame the reading ALeitura gives in the protocol in use, and the
  // traffic log's line for it.
  std::string QuadroDaLeituraNoModelo(std::string_view ALeitura) const;
  TEventoDoRegistro LinhaDoEnvio(std::string_view ALeitura, std::string_view ACausa) const;
  // The host's price write: the price taken and the ACK's log event.
  TEventoDoRegistro AceitarPreco(long long APrecoPorKg);
  TLeitorDePedidos& LeitorDePedidos() { return FLeitorDePedidos; }
  std::string DispositivoEscolhido() const;
  // The selected port is open now.
  bool PortaAberta() const { return !FDispositivoAberto.empty(); }
  void ContarPedidoRespondido() { ++FPedidosRespondidos; }

  // What answers one request now: the frame of the current reading
  // through the faults in force; each call counts one request off them.
  struct TRespostaAoPedido {
    TFalhasNaLinha::TResposta Resposta;
    std::string Leitura; // the reading answered, as it was then
    std::string Carga;
    bool operator==(const TRespostaAoPedido&) const = default;
  };
  // A request arriving runs AAviso first (AoChegarPedido), so that what
  // it sets is what this reply carries: a request a fault swallows has
  // arrived all the same.
  TRespostaAoPedido RespostaAoPedido();
  void AoChegarPedido(std::function<void()> AAviso) { FAoChegarPedido = std::move(AAviso); }
  // Runs AAviso once, the first time monitoring is on and the port open
  // (at once when they are now), before the monitor reads from that port.
  void QuandoPronta(std::function<void()> AAviso);
  // Where either may have become true: runs that once, if it is due.
  void AvisarSePronta();
  // Replies still due while monitoring runs: delayed by "atraso", or
  // waiting for room on the line. None once monitoring has stopped: those
  // would never go.
  bool RespostasPorSair() const;
  // The log's event for a reply that goes as AResposta says.
  TEventoDoRegistro EventoDaResposta(const TRespostaAoPedido& AResposta) const;
  // A reply the fault "atraso" holds back: with the tick it goes at the
  // first tick after its delay, with immediate replies at its own moment.
  // Nothing ever waits for it.
  void AdiarResposta(TRespostaAoPedido AResposta);
  // How many replies of immediate requests wait for their delay: they
  // count against what the immediate monitor keeps.
  std::size_t RespostasAdiadas() const { return FAdiadasImediatas.Quantos(); }
  TEventos& Eventos() { return FEventos; }
  void ContarPedacoIgnorado() { ++FPedacosIgnorados; }
  // Keeps the error for the state report and logs it; ANaJanela: it is
  // also shown in a dialog.
  void RegistrarErro(const std::string& AMensagem, bool ANaJanela);
  // Who sends the frames from now on, for the log ("" for the face).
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
  // How long a reply may take to leave, and a read to bring what was seen.
  static constexpr int TempoLimiteEnvio = 1000;
  static constexpr int TempoLimiteLeitura = 100;
  static constexpr std::string_view ErroDesconhecido = "Erro desconhecido";

private:
  void MostrarErro(std::string_view AMensagem);
  // ACausa: what made the frame go, for the traffic log.
  // ALeitura: a reading or a status code, framed in the protocol in use.
  void EnviarResposta(std::string_view ALeitura, std::string_view ACausa);
  // AQuadro's bytes, as they go, and the log's event for them.
  void EnviarQuadro(const std::string& AQuadro, const TEventoDoRegistro& AEvento,
                    TAteOndeEnviar AAteOnde = TAteOndeEnviar::Driver);
  void ResponderNoModelo(const std::string& ADados);
  void LerModelo();
  void EnviarContinuo();
  void ResponderAoPedido();
  void EnviarRespostaAdiada(const TRespostaAoPedido& AResposta);
  // The same on the loop, where a failure halts monitoring.
  void EnviarAdiadaImediata(const TRespostaAoPedido& AResposta);
  void EnviarAdiadasVencidas();
  void MudarLeitura(std::string_view ALeitura);
  void ConcluirEstabilizacao();
  void Simular(std::string_view ACodigo);
  void ResponderSeForPedido(const std::string& ADados);
  void PrepararComunicacao();
  void LiberarComunicacao();
  void FecharPorta();
  void MarcarMonitoracao(bool AMarcada);

  void RestaurarPorta();
  void AvisarPortaForaDaLista(const std::string& APorta) const;
  void SalvarPorta();
  void GravarIni(std::string_view AChave, std::string_view AValor) const;

  TFace& FFace;
  TEventos& FEventos;
  std::string FArquivoIni;
  TFormatoNumero FFormato;
  std::unique_ptr<TTemporizador> FTimer;
  std::unique_ptr<TBlockSerial> FDevice;
  // Brings what a port the tool makes itself has to tell into the log.
  std::unique_ptr<TVigia> FVigiaDosAvisos;
  bool FLiberada = false;
  bool FFechado = false;
  // Kept until the end: its own call may be on the stack when the close
  // lets it go.
  std::unique_ptr<TRespostaImediata> FRespostaImediata;

  std::string FLeitura;
  int FIndiceDaPorta = -1;
  bool FMonitoracaoMarcada = false;

  std::string FDispositivoAberto; // empty while the port is closed
  unsigned long long FPedidosRespondidos = 0;
  unsigned long long FPedacosIgnorados = 0;
  std::string FUltimoErro;
  std::string FUltimoErroEm;
  std::string FOrigem;

  TModelo FModelo;
  TLeitorDePedidos FLeitorDePedidos;
  std::unique_ptr<TTemporizador> FTimerContinuo;
  TFalhasNaLinha FFalhas;
  // Delayed replies: due times for the tick, timers for immediate replies.
  using TInstante = std::chrono::steady_clock::time_point;
  struct TRespostaAdiada {
    TInstante Vence;
    TRespostaAoPedido Resposta;
  };
  std::vector<TRespostaAdiada> FAdiadasNoTick;
  TFilaDeAdiadas<TRespostaAoPedido> FAdiadasImediatas;
  // A settling under way: the reading it ends with and when.
  TAgenda FEstabilizacao;
  std::string FLeituraEstabilizada;
  TInstante FEstabilizaEm;
  std::string FOrigemDaEstabilizacao;
  std::function<void()> FAoChegarPedido;
  std::function<void()> FQuandoPronta;
};

// The message as the default error box shows it: a full stop appended when
// the last character's code lies above that of the full stop.
std::string TextoDoErroPadrao(std::string_view AMensagem);
// The request monitor's dialog: its title and its text.
inline constexpr std::string_view TituloDoErroDoMonitor = "Erro";
std::string TextoDoErroDoMonitor(std::string_view AMensagem);
// The monitoring box's tooltip: how the scale answers, every 500 ms or each
// ENQ at once. In short lines: one line ran past the window.
std::string_view DicaDaMonitoracao(bool ARespostaImediata);

} // namespace Balanca
