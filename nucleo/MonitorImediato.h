#pragma once
// The request monitor that answers as a real scale does: it wakes as soon as
// bytes arrive on the port, with no polling, and answers every ENQ among them
// in the order they came, each with the reading of that moment. The port
// stays open between replies, so nothing that follows an ENQ is purged
// before it is read. Only the watch on the port is each system's own
// (VigiaDaPorta.h); the reading and answering are the same everywhere.

#include "Comportamento.h"
#include "Eventos.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Balanca {

class TMonitorImediato : public TRespostaImediata {
public:
  TMonitorImediato(TComportamento& AComportamento, TEventos& AEventos);

  // Starts listening as soon as the event loop runs again, on the selected
  // port, which it opens when it is closed or another one is open. A failure
  // there halts, as a failed tick does.
  void Ligar() override;
  // Stops listening. The port stays open; what the host sends meanwhile
  // waits in it and is answered once listening starts again.
  void Desligar() override;
  void PortaFechada() override;
  bool Escutando() const { return FVigia != nullptr || FLeituraPausada; }
  bool Ligado() const override { return Escutando() || FPartida->Ativo(); }
  bool TemSaidaPorSair() const override { return !FSaida.empty() || !FEntrada.empty(); }

  // Writes AQuadro on the port being listened to, without reopening or
  // purging it: a request that came just before must still be read. False,
  // with nothing written, when not listening or when the selected port now
  // leads elsewhere; the caller then sends as it does without this mode.
  // Raises when the write fails. ForaDaPonta, with nothing waiting ahead:
  // written at once, returning once it has left the tool's end.
  bool EnviarSeEscutando(const std::string& AQuadro, bool AResposta,
                         TAteOndeEnviar AAteOnde = TAteOndeEnviar::Driver) override;

private:
  void Escutar();
  void VigiarChegada(TBlockSerial& APorta);
  // Reads what waits and answers it, or keeps it for later while earlier
  // replies still wait for room.
  void Atender();
  // Answers the requests in ADados, in order: the replies go first, the log
  // after. Raises when the write fails.
  void AtenderPedaco(const std::string& ADados);
  // Queues AQuadro behind whatever output still waits; Despejar sends it.
  // AResposta: a reply to a request, counted once its last byte is gone.
  void Enviar(const std::string& AQuadro, bool AResposta);
  // Counts the replies whose last byte the port has taken.
  void ContarQuadrosQueSairam();
  // The port has taken part of the first frame waiting, not all of it.
  bool QuadroComecado() const;
  // One ENQ's reply, through the faults in force; its event for the log.
  void Responder(std::vector<TEventoDoRegistro>& AEventos);
  // Sends what the port takes of the waiting output, then answers the
  // requests kept meanwhile while the output keeps up, and reads again once
  // it may. Raises when a write fails.
  void Prosseguir();
  // Writes as much of the waiting output as the port takes now. What does
  // not fit waits, with the port watched for room, looked at again every
  // IntervaloDaProcura, and the limit counting; Prosseguir ends all three
  // once nothing waits. Raises when the write fails.
  void Despejar();
  void PararDeEsperarEspaco();
  // The next piece of the requests kept while the output was behind.
  std::string TirarPedaco();
  // Stops reading while the requests kept, delayed replies included,
  // reach their limit, and reads again once they fall below it.
  void PausarOuRetomarLeitura();
  // The port has room again.
  void Escoar();
  // No room on the port for the whole limit: the frame the port took in
  // part is finished first, within one more limit, and then monitoring
  // halts.
  void EnvioVencido();
  void Desistir();
  void LimparSaida();
  // Listening stops, or the port closes: the requests already read are
  // answered and the output sent, best effort within the send limit.
  void DespejarAntesDeParar();
  void PararComErro(const std::string& AMensagem);

  TComportamento& FComportamento;
  TEventos& FEventos;
  std::unique_ptr<TTemporizador> FPartida;
  std::unique_ptr<TTemporizador> FPrazoDoEnvio;
  std::unique_ptr<TTemporizador> FProcuraDeEspaco;
  std::unique_ptr<TVigia> FVigia;
  // While output waits for room, or requests read meanwhile wait to be
  // answered.
  std::unique_ptr<TVigia> FVigiaDaEscrita;
  // Replies and frames not yet taken by the port, in the order they go.
  std::string FSaida;
  // Where each frame of FSaida ends, counted in bytes since the monitor
  // was made, and whether it answers a request.
  struct TFimDeQuadro {
    std::uint64_t Fim;
    bool Resposta;
  };
  std::deque<TFimDeQuadro> FFins;
  // Bytes the port has taken, and where the last frame it took whole ended.
  std::uint64_t FEscritos = 0;
  std::uint64_t FFimDoQueSaiu = 0;
  // The limit passed with a frame taken in part: only its rest goes now.
  bool FTerminando = false;
  // Requests read while FSaida was not empty, not yet answered.
  std::string FEntrada;
  // FVigia is gone because FEntrada reached its limit; still listening.
  bool FLeituraPausada = false;
};

} // namespace Balanca
