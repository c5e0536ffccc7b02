#pragma once
// What the window's behaviour asks of a window: the state its controls
// show, its two error boxes, the monitor's timer and the traffic log. Each
// toolkit's window (Qt on Linux, Win32 on Windows) implements it thinly;
// everything the scale does lives in TComportamento.

#include <string>
#include <string_view>

namespace Balanca {

class TJanela {
public:
  virtual ~TJanela() = default;

  // cbxPortaComunicacao: the selected name ("" when none) and the choice.
  virtual std::string PortaSelecionada() const = 0;
  virtual void SelecionarPorta(int AIndice) = 0;
  // ckbMonitorarPorta.
  virtual bool MonitoracaoMarcada() const = 0;
  virtual void MarcarMonitoracao(bool AMarcada) = 0;
  // edtPesoAtual: the current reading.
  virtual std::string LeituraAtual() const = 0;
  virtual void DefinirLeitura(std::string_view ALeitura) = 0;

  // The default error box and the request monitor's dialog, both modal;
  // AMensagem as raised, in UTF-8.
  virtual void MostrarErroPadrao(const std::string& AMensagem) = 0;
  virtual void MostrarErroDoMonitor(const std::string& AMensagem) = 0;

  // FTimer: every 500 ms it runs TComportamento::LerSerial. A running
  // timer keeps its period when started again.
  virtual void IniciarTimer() = 0;
  virtual void PararTimer() = 0;
  virtual bool TimerAtivo() const = 0;
  // Lets the events waiting meanwhile run, inside a tick.
  virtual void ProcessarEventos() = 0;

  // One event for the traffic log.
  virtual void Registrar(std::string_view AEvento) = 0;
};

// A request monitor that answers every ENQ as it arrives, instead of at the
// 500 ms tick. Only some windows have one.
class TRespostaImediata {
public:
  virtual ~TRespostaImediata() = default;
  virtual void Ligar() = 0;
  virtual void Desligar() = 0;
  // Listening, or about to: on and not halted.
  virtual bool Ligado() const = 0;
  // Writes AQuadro on the port listened to, without reopening or purging
  // it; false, with nothing written, when it is not listening there.
  virtual bool EnviarSeEscutando(const std::string& AQuadro) = 0;
};

} // namespace Balanca
