#include "MonitorImediato.h"

#include "EventosDeTrafego.h"
#include "EventosDoModelo.h"
#include "Registro.h"
#include "VigiaDaPorta.h"

#include <exception>
#include <utility>
#include <vector>

namespace Balanca {

namespace {

// How much of the host's input is read, and answered, at once: what a
// terminal's line discipline holds anyway. The replies to one such piece
// (28 KiB of the default protocol's frames) are written before the next
// piece is answered.
constexpr std::size_t TamanhoDaLeitura = 4096;

// How many bytes of requests are kept unanswered while replies wait for
// room, before the port is no longer read. Reading on while the output is
// behind is what keeps a relay going that moves both directions in one
// thread and blocks writing our input (socat does): were we to stop
// reading, it would never take our output again. A megabyte is a million
// ENQs, far beyond any burst of a real host, and little memory. A host
// that never reads ends at the send limit whichever comes first.
constexpr std::size_t LimiteDaEntrada = 1 << 20;

} // namespace

TMonitorImediato::TMonitorImediato(TComportamento& AComportamento, TEventos& AEventos)
    : FComportamento(AComportamento), FEventos(AEventos) {
  FPartida = FEventos.CriarTemporizador("FPartidaImediata", 0, true, [this] { Escutar(); });
  FPrazoDoEnvio = FEventos.CriarTemporizador("FPrazoDoEnvioImediato",
                                             TComportamento::TempoLimiteEnvio, true,
                                             [this] { EnvioVencido(); });
}

void TMonitorImediato::Ligar() {
  if (!Escutando() && !FPartida->Ativo())
    FPartida->Iniciar();
}

void TMonitorImediato::Desligar() {
  FPartida->Parar();
  DespejarAntesDeParar();
  // It may be the very watch whose call runs now, and the port may be
  // closed right after: the watch says nothing more once gone.
  FVigia.reset();
  FLeituraPausada = false;
}

void TMonitorImediato::PortaFechada() {
  if (!Escutando())
    return;
  DespejarAntesDeParar();
  FVigia.reset();
  FLeituraPausada = false;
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
    VigiarChegada(*porta);
    // Listening now, and nothing read yet: a scenario waiting for this
    // starts before the first request.
    FComportamento.AvisarSePronta();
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
    // What waits now, up to one read's worth: a host that never pauses
    // still lets the face take its turn between two reads. A host that
    // went away makes this fail, which halts.
    std::string dados = porta->LerOQueHa(TamanhoDaLeitura);
    if (dados.empty())
      return;
    if (FEntrada.empty())
      FEntrada = std::move(dados);
    else
      FEntrada += dados;
    Prosseguir();
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
}

void TMonitorImediato::AtenderPedaco(const std::string& ADados) {
  const TProtocolo protocolo = FComportamento.Modelo().Protocolo;
  TLeitorDePedidos& leitor = FComportamento.LeitorDePedidos();
  const std::vector<TPedidoDoHost> pedidos = leitor.Ler(protocolo, ADados);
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
    Despejar();
  } catch (...) {
    falha = std::current_exception();
  }
  RegistrarNoTrafego(protocolo == TProtocolo::Padrao
                         ? LinhaDeRecebidoImediato(ADados)
                         : LinhaDeRecebidoNoModelo(ADados, protocolo, respondidos, precos));
  for (const TEventoDoRegistro& evento : eventos)
    RegistrarNoTrafego(evento);
  if (falha)
    std::rethrow_exception(falha);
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
  // Behind the replies still waiting, if any, and the requests read before
  // it: the host reads them in the order their causes came. The watch for
  // room sends it then.
  Enviar(AQuadro);
  if (!FVigiaDaEscrita)
    Despejar();
  return true;
}

void TMonitorImediato::Enviar(const std::string& AQuadro) {
  FSaida += AQuadro;
}

void TMonitorImediato::Prosseguir() {
  Despejar();
  while (FSaida.empty() && !FEntrada.empty())
    AtenderPedaco(TirarPedaco());
  if (FSaida.empty()) {
    FPrazoDoEnvio->Parar();
    FVigiaDaEscrita.reset();
  }
  PausarOuRetomarLeitura();
}

void TMonitorImediato::Despejar() {
  if (FSaida.empty())
    return;
  const std::size_t foram = FComportamento.Device()->EscreverOQueCabe(FSaida);
  FSaida.erase(0, foram);
  if (FSaida.empty())
    return;
  // The limit counts from the last progress: a host that reads slowly is
  // still a host that reads.
  if (foram > 0 || !FVigiaDaEscrita) {
    FPrazoDoEnvio->Parar();
    FPrazoDoEnvio->Iniciar();
  }
  if (!FVigiaDaEscrita)
    FVigiaDaEscrita = VigiarEspacoNaPorta(FEventos, *FComportamento.Device(), [this] { Escoar(); });
}

std::string TMonitorImediato::TirarPedaco() {
  if (FEntrada.size() <= TamanhoDaLeitura)
    return std::exchange(FEntrada, {});
  std::string pedaco = FEntrada.substr(0, TamanhoDaLeitura);
  FEntrada.erase(0, TamanhoDaLeitura);
  return pedaco;
}

void TMonitorImediato::PausarOuRetomarLeitura() {
  const bool cheia = FEntrada.size() >= LimiteDaEntrada;
  if (cheia && FVigia) {
    FVigia.reset();
    FLeituraPausada = true;
  } else if (!cheia && FLeituraPausada) {
    FLeituraPausada = false;
    VigiarChegada(*FComportamento.Device());
  }
}

void TMonitorImediato::VigiarChegada(TBlockSerial& APorta) {
  FVigia = VigiarPorta(
      FEventos, APorta, [this] { Atender(); },
      [this](const std::string& AErro) { PararComErro(AErro); });
}

void TMonitorImediato::Escoar() {
  const TOrigemNoRegistro origem("monitor");
  try {
    Prosseguir();
  } catch (const std::exception& erro) {
    PararComErro(erro.what());
  } catch (...) {
    PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
}

void TMonitorImediato::EnvioVencido() {
  const TOrigemNoRegistro origem("monitor");
  FSaida.clear();
  try {
    FComportamento.Device()->DesistirDaSaida();
  } catch (const std::exception& erro) {
    return PararComErro(erro.what());
  } catch (...) {
    return PararComErro(std::string(TComportamento::ErroDesconhecido));
  }
  PararComErro(FComportamento.Device()->LastErrorDesc());
}

void TMonitorImediato::DespejarAntesDeParar() {
  TBlockSerial* porta = FComportamento.Device();
  try {
    if (porta && porta->InstanceActive() && (!FSaida.empty() || !FEntrada.empty())) {
      while (!FEntrada.empty())
        AtenderPedaco(TirarPedaco());
      porta->SetDeadlockTimeout(TComportamento::TempoLimiteEnvio);
      porta->SendString(FSaida);
    }
  } catch (...) {
    // Listening stops either way; a host that took nothing for the whole
    // limit loses these replies, as it would have lost them before.
  }
  FEntrada.clear();
  FSaida.clear();
  FVigiaDaEscrita.reset();
  FPrazoDoEnvio->Parar();
}

void TMonitorImediato::PararComErro(const std::string& AMensagem) {
  // The port failed: nothing more goes there.
  FEntrada.clear();
  FSaida.clear();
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
