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
// that never reads ends at the send limit whichever comes first. A reply
// the fault "atraso" holds back counts as one byte kept: its request is
// read, but not answered yet.
constexpr std::size_t LimiteDaEntrada = 1 << 20;

// How long the port may show no room at all before the output that waits
// is given up. The host's taking shows only as room on the port, and a
// pseudo-terminal gives room back in pieces: only once its reader has
// nearly emptied what it holds, some 4 KiB, and through socat's pair,
// which holds that much on each side and its own buffer between, some
// 12 KiB at a time. A host reading 8 to 128 bytes every 10 ms sees room
// some 2 to 3 s apart there. The send limit of one frame would halt it;
// five of them keep it going, and still end a host that takes nothing.
constexpr int TempoLimiteSemEspaco = 5 * TComportamento::TempoLimiteEnvio;

// How often the port is looked at for room while output waits: the system
// says a pseudo-terminal has room only when its reader has emptied it,
// which a slow reader may take seconds to do, while the room it frees on
// the way is there to be used at once.
constexpr int IntervaloDaProcura = 100;

} // namespace

TMonitorImediato::TMonitorImediato(TComportamento& AComportamento, TEventos& AEventos)
    : FComportamento(AComportamento), FEventos(AEventos) {
  FPartida = FEventos.CriarTemporizador("FPartidaImediata", 0, true, [this] { Escutar(); });
  FPrazoDoEnvio = FEventos.CriarTemporizador("FPrazoDoEnvioImediato", TempoLimiteSemEspaco, true,
                                             [this] { EnvioVencido(); });
  FProcuraDeEspaco = FEventos.CriarTemporizador("FProcuraDeEspacoImediata", IntervaloDaProcura,
                                                false, [this] { Escoar(); });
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
        Enviar(std::string(1, ACK), false);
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
  if (resposta.Resposta.Enviar)
    Enviar(resposta.Resposta.Bytes, true);
  AEventos.push_back(FComportamento.EventoDaResposta(resposta));
}

bool TMonitorImediato::EnviarSeEscutando(const std::string& AQuadro, bool AResposta,
                                         TAteOndeEnviar AAteOnde) {
  if (!Escutando())
    return false;
  TBlockSerial* porta = FComportamento.Device();
  if (!porta || porta->Device() != FComportamento.DispositivoEscolhido()) {
    // The user chose another port: the usual send opens it, and listening
    // follows it there.
    Desligar();
    return false;
  }
  if (AAteOnde == TAteOndeEnviar::ForaDaPonta && FSaida.empty() && FEntrada.empty() &&
      !FVigiaDaEscrita) {
    // Nothing ahead of it: it goes now, and the act is over once the frame
    // has left, as without this mode.
    porta->SetDeadlockTimeout(TComportamento::TempoLimiteEnvio);
    porta->EnviarAteSerLido(AQuadro);
    return true;
  }
  // Behind the replies still waiting, if any, and the requests read before
  // it: the host reads them in the order their causes came. The watch for
  // room sends it then.
  Enviar(AQuadro, AResposta);
  if (!FVigiaDaEscrita)
    Despejar();
  // A delayed reply that leaves is room for one more request.
  PausarOuRetomarLeitura();
  return true;
}

void TMonitorImediato::Enviar(const std::string& AQuadro, bool AResposta) {
  FSaida += AQuadro;
  FFins.push_back({FEscritos + FSaida.size(), AResposta});
}

void TMonitorImediato::ContarQuadrosQueSairam() {
  while (!FFins.empty() && FFins.front().Fim <= FEscritos) {
    if (FFins.front().Resposta)
      FComportamento.ContarPedidoRespondido();
    FFimDoQueSaiu = FFins.front().Fim;
    FFins.pop_front();
  }
}

bool TMonitorImediato::QuadroComecado() const {
  return !FFins.empty() && FEscritos > FFimDoQueSaiu;
}

void TMonitorImediato::Prosseguir() {
  Despejar();
  if (FTerminando) {
    // The frame begun is whole at the host now: what was given up goes.
    if (FSaida.empty())
      Desistir();
    return;
  }
  while (FSaida.empty() && !FEntrada.empty())
    AtenderPedaco(TirarPedaco());
  if (FSaida.empty())
    PararDeEsperarEspaco();
  PausarOuRetomarLeitura();
}

void TMonitorImediato::Despejar() {
  if (FSaida.empty())
    return;
  const std::size_t foram = FComportamento.Device()->EscreverOQueCabe(FSaida);
  FSaida.erase(0, foram);
  FEscritos += foram;
  ContarQuadrosQueSairam();
  if (FSaida.empty())
    return;
  // The limit counts from the last progress: a host that reads slowly is
  // still a host that reads.
  if (foram > 0 || !FVigiaDaEscrita) {
    FPrazoDoEnvio->Parar();
    FPrazoDoEnvio->Iniciar();
  }
  if (!FVigiaDaEscrita) {
    FVigiaDaEscrita = VigiarEspacoNaPorta(FEventos, *FComportamento.Device(), [this] { Escoar(); });
    FProcuraDeEspaco->Iniciar();
  }
}

void TMonitorImediato::PararDeEsperarEspaco() {
  FPrazoDoEnvio->Parar();
  FProcuraDeEspaco->Parar();
  FVigiaDaEscrita.reset();
}

std::string TMonitorImediato::TirarPedaco() {
  if (FEntrada.size() <= TamanhoDaLeitura)
    return std::exchange(FEntrada, {});
  std::string pedaco = FEntrada.substr(0, TamanhoDaLeitura);
  FEntrada.erase(0, TamanhoDaLeitura);
  return pedaco;
}

void TMonitorImediato::PausarOuRetomarLeitura() {
  if (FTerminando)
    return;
  const bool cheia = FEntrada.size() + FComportamento.RespostasAdiadas() >= LimiteDaEntrada;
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
  if (!FTerminando && QuadroComecado()) {
    // The host holds the head of a frame: it gets the rest, if it takes
    // those few bytes within one more limit, rather than a frame cut by
    // our giving up. Nothing else is read or sent meanwhile.
    FTerminando = true;
    FSaida.resize(static_cast<std::size_t>(FFins.front().Fim - FEscritos));
    FFins.resize(1);
    FEntrada.clear();
    FVigia.reset();
    FLeituraPausada = true;
    FPrazoDoEnvio->Iniciar();
    return;
  }
  Desistir();
}

void TMonitorImediato::LimparSaida() {
  FSaida.clear();
  FFins.clear();
  FFimDoQueSaiu = FEscritos;
  FTerminando = false;
}

void TMonitorImediato::Desistir() {
  LimparSaida();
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
      FEscritos += FSaida.size();
      ContarQuadrosQueSairam();
    }
  } catch (...) {
    // Listening stops either way; a host that took nothing for the whole
    // limit loses these replies, as it would have lost them before.
  }
  FEntrada.clear();
  LimparSaida();
  PararDeEsperarEspaco();
}

void TMonitorImediato::PararComErro(const std::string& AMensagem) {
  // The port failed: nothing more goes there.
  FEntrada.clear();
  LimparSaida();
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
