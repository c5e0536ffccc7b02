#include "MonitorImediato.h"

#include "EventosDeTrafego.h"
#include "EventosDoModelo.h"
#include "Registro.h"
#include "VigiaDaPorta.h"

#include <exception>
#include <vector>

namespace Balanca {

TMonitorImediato::TMonitorImediato(TComportamento& AComportamento, TEventos& AEventos)
    : FComportamento(AComportamento), FEventos(AEventos) {
  FPartida = FEventos.CriarTemporizador("FPartidaImediata", 0, true, [this] { Escutar(); });
}

void TMonitorImediato::Ligar() {
  if (!Escutando() && !FPartida->Ativo())
    FPartida->Iniciar();
}

void TMonitorImediato::Desligar() {
  FPartida->Parar();
  // It may be the very watch whose call runs now, and the port may be
  // closed right after: the watch says nothing more once gone.
  FVigia.reset();
}

void TMonitorImediato::PortaFechada() {
  if (!FVigia)
    return;
  FVigia.reset();
  FPartida->Iniciar();
}

void TMonitorImediato::Escutar() {
  try {
    TBlockSerial* porta = FComportamento.Device();
    if (!porta)
      return;
    // The port open now may be one chosen before monitoring was switched
    // off: listening starts on the selected one.
    if (!porta->InstanceActive() || porta->Device() != FComportamento.DispositivoEscolhido())
      FComportamento.AtivarComunicacao();
    FVigia = VigiarPorta(
        FEventos, *porta, [this] { Atender(); },
        [this](const std::string& AErro) { PararComErro(AErro); });
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
}

void TMonitorImediato::Atender() {
  const TOrigemNoRegistro origem("monitor");
  try {
    TBlockSerial* porta = FComportamento.Device();
    if (!porta)
      return;
    // What waits now, and no more: a host that never pauses still lets the
    // face take its turn between two reads. A host that went away makes
    // this fail, which halts.
    if (porta->WaitingData() <= 0)
      return;
    const std::string dados = porta->RecvPacket(TComportamento::TempoLimiteLeitura);
    const TProtocolo protocolo = FComportamento.Modelo().Protocolo;
    TLeitorDePedidos& leitor = FComportamento.LeitorDePedidos();
    const std::vector<TPedidoDoHost> pedidos = leitor.Ler(protocolo, dados);
    if (pedidos.empty() && !leitor.EscritaEmCurso())
      FComportamento.ContarPedacoIgnorado();
    // The replies go first and the log after: the host waits for the
    // former, nobody for the latter. A reply a fault delays goes later, at
    // its own timer, and logs itself then.
    std::vector<TEventoDoRegistro> eventos;
    int respondidos = 0;
    int precos = 0;
    std::exception_ptr falha;
    try {
      for (const TPedidoDoHost& pedido : pedidos)
        if (pedido.Tipo == TPedidoDoHost::TTipo::Preco) {
          Enviar(std::string(1, ACK));
          eventos.push_back(FComportamento.AceitarPreco(pedido.PrecoPorKg));
          ++precos;
        } else {
          Responder(eventos);
          ++respondidos;
        }
    } catch (...) {
      falha = std::current_exception();
    }
    RegistrarNoTrafego(protocolo == TProtocolo::Padrao
                           ? LinhaDeRecebidoImediato(dados)
                           : LinhaDeRecebidoNoModelo(dados, protocolo, respondidos, precos));
    for (const TEventoDoRegistro& evento : eventos)
      RegistrarNoTrafego(evento);
    if (falha)
      std::rethrow_exception(falha);
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
}

void TMonitorImediato::Responder(std::vector<TEventoDoRegistro>& AEventos) {
  TComportamento::TRespostaAoPedido resposta = FComportamento.RespostaAoPedido();
  if (resposta.Resposta.Enviar && resposta.Resposta.AtrasoMs > 0)
    return FComportamento.AdiarResposta(std::move(resposta));
  if (resposta.Resposta.Enviar) {
    Enviar(resposta.Resposta.Bytes);
    FComportamento.ContarPedidoRespondido();
  }
  AEventos.push_back(FComportamento.EventoDaResposta(resposta));
}

bool TMonitorImediato::EnviarSeEscutando(const std::string& AQuadro) {
  if (!Escutando())
    return false;
  TBlockSerial* porta = FComportamento.Device();
  if (!porta || porta->Device() != FComportamento.DispositivoEscolhido()) {
    // The user chose another port: the usual send opens it, and listening
    // follows it there.
    Desligar();
    return false;
  }
  Enviar(AQuadro);
  return true;
}

void TMonitorImediato::Enviar(const std::string& AQuadro) {
  TBlockSerial& porta = *FComportamento.Device();
  porta.SetDeadlockTimeout(TComportamento::TempoLimiteEnvio);
  porta.SendString(AQuadro);
}

void TMonitorImediato::PararComErro(const std::string& AMensagem) {
  Desligar();
  FComportamento.PararMonitoracaoComErro(AMensagem);
}

void TComportamento::UsarRespostaImediata() {
  if (FRespostaImediata || ComunicacaoLiberada())
    return;
  FRespostaImediata = std::make_unique<TMonitorImediato>(*this, FEventos);
  RegistrarNoTrafego("resposta imediata: cada ENQ é respondido assim que chega");
  // A tick already under way gives way to the new monitor.
  FTimer->Parar();
  LigarMonitoracaoSeMarcada();
  FFace.EstadoMudou();
}

} // namespace Balanca
