#include "MonitorImediato.h"

#include "EventosDeTrafego.h"
#include "EventosDoModelo.h"
#include "Registro.h"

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
    FVigia = FEventos.Vigiar(porta->Descritor(), false, [this] { Atender(); });
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
}

void TMonitorImediato::Atender() {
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
    // former, nobody for the latter.
    std::vector<std::string> enviados;
    int respondidos = 0;
    int precos = 0;
    std::exception_ptr falha;
    try {
      for (const TPedidoDoHost& pedido : pedidos)
        if (pedido.Tipo == TPedidoDoHost::TTipo::Preco) {
          Enviar(std::string(1, ACK));
          enviados.push_back(FComportamento.AceitarPreco(pedido.PrecoPorKg));
          ++precos;
        } else {
          const std::string leitura = FComportamento.Leitura();
          Enviar(FComportamento.QuadroDaLeituraNoModelo(leitura));
          FComportamento.ContarPedidoRespondido();
          enviados.push_back(FComportamento.LinhaDoEnvio(leitura, "pedido de peso"));
          ++respondidos;
        }
    } catch (...) {
      falha = std::current_exception();
    }
    RegistrarNoTrafego(protocolo == TProtocolo::Padrao
                           ? LinhaDeRecebidoImediato(dados)
                           : LinhaDeRecebidoNoModelo(dados, protocolo, respondidos, precos));
    for (const std::string& linha : enviados)
      RegistrarNoTrafego(linha);
    if (falha)
      std::rethrow_exception(falha);
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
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
