// What a scale does: each handler names it, and the logic it calls lives in
// protocol/, serial/ and settings/.

#include "Comportamento.h"

#include "Erros.h"
#include "EventosDeTrafego.h"
#include "EventosDoModelo.h"
#include "FormaDaPorta.h"
#include "Ini.h"
#include "LeituraAtual.h"
#include "Portas.h"
#include "Protocolos.h"
#include "Registro.h"
#include "Relogio.h"
#include "VigiaDaPorta.h"

#include <cstdio>

namespace Balanca {

namespace {

constexpr std::string_view ChaveRespostaImediata = "RespostaImediata";
constexpr std::string_view ChaveFormatoBrasileiro = "FormatoBrasileiro";

} // namespace

std::string TituloDaJanela(std::string_view ANome) {
  std::string titulo = "Tarvessa (Filizola / Toledo)";
  if (!ANome.empty())
    titulo += " - " + std::string(ANome);
  return titulo;
}

std::string_view DicaDaMonitoracao(bool ARespostaImediata) {
  if (ARespostaImediata)
    return "Resposta imediata: cada ENQ é respondido assim que chega, na ordem\n"
           "em que veio; os outros bytes são ignorados.";
  return "A porta é lida a cada 500 ms; só um ENQ sozinho recebe resposta.\n"
         "Com RespostaImediata=1 em [CONFIG], cada ENQ é respondido\n"
         "assim que chega.";
}

std::string TextoDoErroPadrao(std::string_view AMensagem) {
  // In UTF-8 every byte of a character beyond ASCII lies above the full stop.
  std::string texto(AMensagem);
  if (!texto.empty() && static_cast<unsigned char>(texto.back()) > '.')
    texto += '.';
  return texto;
}

std::string TextoDoErroDoMonitor(std::string_view AMensagem) {
  return "Ocorreu o seguinte erro: \r\n" + std::string(AMensagem);
}

TComportamento::TComportamento(TFace& AFace, TEventos& AEventos, std::string AArquivoIni,
                               TFormatoNumero AFormato)
    : FFace(AFace), FEventos(AEventos), FArquivoIni(std::move(AArquivoIni)),
      FFormato(std::move(AFormato)), FLeitura(LeituraInicial),
      FAdiadasImediatas(AEventos,
                        [this](const TRespostaAoPedido& AResposta) { EnviarAdiadaImediata(AResposta); }),
      FEstabilizacao(AEventos) {
  FTimer = FEventos.CriarTemporizador("FTimer", IntervaloMonitoracao, false,
                                      [this] { LerSerial(); });
}

TComportamento::~TComportamento() {
  LiberarComunicacao();
}

void TComportamento::MostrarErro(std::string_view AMensagem) {
  RegistrarErro(std::string(AMensagem), FFace.MostraErros());
  FFace.MostrarErroPadrao(std::string(AMensagem));
}

void TComportamento::RegistrarErro(const std::string& AMensagem, bool ANaJanela) {
  FUltimoErro = AMensagem;
  FUltimoErroEm = CarimboDeTempo('T');
  RegistrarNoTrafego(LinhaDeErro(AMensagem, ANaJanela));
}

// --- Program start and end -------------------------------------------------

void TComportamento::FormCreate() {
  RestaurarPorta();
  PrepararComunicacao();
  LerModelo();
  if (LerIni(ChaveRespostaImediata) == "1")
    UsarRespostaImediata();
  if (LerIni(ChaveFormatoBrasileiro) == "1")
    UsarFormatoBrasileiro();
}

void TComportamento::FormClose() {
  if (FFechado)
    return;
  FFechado = true;
  Executar([this] { SalvarPorta(); });
  LiberarComunicacao();
}

void TComportamento::FormCloseSemDialogo() {
  if (FFechado)
    return;
  FFechado = true;
  try {
    SalvarPorta();
  } catch (const std::exception& erro) {
    // The log goes to standard error, where a script that sent the signal
    // can see it.
    RegistrarErro(TextoDoErroPadrao(erro.what()), false);
  }
  LiberarComunicacao();
}

// --- Buttons ---------------------------------------------------------------

void TComportamento::btnPesoGerarClick() {
  DefinirLeitura(GerarPeso(FFormato));
}

void TComportamento::DefinirLeitura(std::string_view ALeitura) {
  FEstabilizacao.Cancelar();
  FLeituraEstabilizada.clear();
  MudarLeitura(ALeitura);
}

void TComportamento::UsarFormatoBrasileiro() {
  const TFormatoNumero brasileiro = FormatoBrasileiro();
  if (FFormato.SeparadorDecimal == brasileiro.SeparadorDecimal &&
      FFormato.SeparadorMilhar == brasileiro.SeparadorMilhar)
    return;
  // A text that was no number in the old format (the initial "1,000" under
  // a decimal point) is read in the new one as it stands.
  const auto reescrever = [&](std::string& ALeitura) {
    const TPesagem pesagem = InterpretarLeitura(ALeitura, FFormato);
    if (pesagem.Estado == TPesagem::TEstado::Peso && pesagem.Gramas >= 0)
      ALeitura = PesoParaExibicao(static_cast<double>(pesagem.Gramas) / 1000.0, brasileiro);
  };
  reescrever(FLeitura);
  if (!FLeituraEstabilizada.empty())
    reescrever(FLeituraEstabilizada);
  FFormato = brasileiro;
  RegistrarNoTrafego("formato brasileiro: vírgula decimal e ponto nos milhares");
  FFace.EstadoMudou();
}

void TComportamento::MudarLeitura(std::string_view ALeitura) {
  FLeitura = ALeitura;
  FFace.EstadoMudou();
}

// --- What a host's test sets up ---------------------------------------------

void TComportamento::DefinirFalha(std::string_view AArgumentos) {
  FFalhas.Definir(AArgumentos);
  FFace.EstadoMudou();
}

void TComportamento::Estabilizar(std::string ALeitura, int AMs) {
  DefinirLeitura(CodigoPesoInstavel);
  FLeituraEstabilizada = std::move(ALeitura);
  FEstabilizaEm = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
  FOrigemDaEstabilizacao = TRegistroDeTrafego::Instancia().Origem();
  FEstabilizacao.Agendar(AMs, [this] { ConcluirEstabilizacao(); });
}

void TComportamento::ConcluirEstabilizacao() {
  const TOrigemNoRegistro origem(FOrigemDaEstabilizacao);
  const std::string leitura = std::move(FLeituraEstabilizada);
  FLeituraEstabilizada.clear();
  MudarLeitura(leitura);
  RegistrarNoTrafego(LinhaDeEstabilizado(leitura, CalcularStrAEnviar(leitura, FFormato)));
}

std::string TComportamento::DescreverEstabilizacao() const {
  if (FLeituraEstabilizada.empty())
    return {};
  using namespace std::chrono;
  const auto falta = duration_cast<milliseconds>(FEstabilizaEm - steady_clock::now()).count();
  return FLeituraEstabilizada + " em " + std::to_string(std::max<long long>(falta, 0)) + " ms";
}

void TComportamento::btnPesoEnviarClick() {
  EnviarResposta(FLeitura, "Enviar peso");
}

void TComportamento::btnSimularSobrepesoClick() {
  Simular(CodigoSobrepeso);
}
void TComportamento::btnSimularPesoInstavelClick() {
  Simular(CodigoPesoInstavel);
}
void TComportamento::btnSimularPesoNegativoClick() {
  Simular(CodigoPesoNegativo);
}

void TComportamento::Simular(std::string_view ACodigo) {
  // Sent first: when the send fails, the reading keeps its old value.
  EnviarResposta(ACodigo, "simulação");
  DefinirLeitura(ACodigo);
}

void TComportamento::cbxPortaComunicacaoChange(int AIndice) {
  if (AIndice < 0 || AIndice >= static_cast<int>(NomesDasPortas.size()))
    AIndice = -1;
  if (AIndice == FIndiceDaPorta)
    return;
  FIndiceDaPorta = AIndice;
  // The port held so far is no longer the chosen one: let it go, so that the
  // next tick or send opens the new choice instead of the old line, and no
  // host reaches a port the tool made for it any more.
  FecharPorta();
  if (FDevice)
    FDevice->SoltarPortaPropria();
  FFace.EstadoMudou();
}

std::string TComportamento::PortaSelecionada() const {
  if (FIndiceDaPorta < 0)
    return {};
  return std::string(NomesDasPortas[static_cast<std::size_t>(FIndiceDaPorta)]);
}

// --- Request monitor -------------------------------------------------------

void TComportamento::MarcarMonitoracao(bool AMarcada) {
  if (AMarcada == FMonitoracaoMarcada)
    return;
  FMonitoracaoMarcada = AMarcada;
  FFace.EstadoMudou();
}

void TComportamento::ckbMonitorarPortaClick(bool AMarcada) {
  MarcarMonitoracao(AMarcada);
  if (AMarcada && PortaSelecionada().empty()) {
    MarcarMonitoracao(false);
    throw EFilerError("Antes de ativar a monitoração informe a porta de comunicação");
  }
  if (AMarcada) {
    LigarMonitoracaoSeMarcada();
    return;
  }
  FTimer->Parar();
  if (FRespostaImediata)
    FRespostaImediata->Desligar();
}

void TComportamento::LigarMonitoracaoAgora() {
  ckbMonitorarPortaClick(true);
  if (ComunicacaoLiberada())
    throw EFilerError("A porta de comunicação já foi liberada: a balança está encerrando");
  try {
    // The port open now may be one chosen before: the selected one is the
    // one to be monitored.
    if (!FDevice->InstanceActive() || FDevice->Device() != DispositivoEscolhido())
      AtivarComunicacao();
    // A port held open since before may have lost its host meanwhile: the
    // first read tells now what the monitor would meet at its first turn.
    FDevice->WaitingData();
  } catch (...) {
    PararMonitoracao();
    throw;
  }
}

void TComportamento::LerSerial() {
  if (ComunicacaoLiberada())
    return;
  const TOrigemNoRegistro origem("monitor");
  try {
    if (!FDevice->InstanceActive())
      AtivarComunicacao();
    if (FDevice->WaitingData() > 0)
      ResponderSeForPedido(FDevice->RecvPacket(TempoLimiteLeitura));
    // After the read: a reply sent first would purge a request waiting.
    EnviarAdiadasVencidas();
    LigarMonitoracaoSeMarcada();
    FEventos.ProcessarPendentes();
  } catch (const std::exception& erro) {
    PararMonitoracaoComErro(erro.what());
  } catch (...) {
    PararMonitoracaoComErro(std::string(ErroDesconhecido));
  }
}

void TComportamento::ResponderSeForPedido(const std::string& ADados) {
  if (FModelo.Protocolo != TProtocolo::Padrao)
    return ResponderNoModelo(ADados);
  RegistrarNoTrafego(LinhaDeRecebido(ADados));
  if (!EhPedidoDePeso(ADados)) {
    ++FPedacosIgnorados;
    return;
  }
  ResponderAoPedido();
}

TComportamento::TRespostaAoPedido TComportamento::RespostaAoPedido() {
  if (FAoChegarPedido)
    FAoChegarPedido();
  TRespostaAoPedido resposta;
  resposta.Leitura = FLeitura;
  resposta.Carga = StrAEnviar();
  resposta.Resposta = FFalhas.ResponderPedido(QuadroDaLeituraNoModelo(FLeitura));
  return resposta;
}

TEventoDoRegistro TComportamento::EventoDaResposta(const TRespostaAoPedido& AResposta) const {
  if (!AResposta.Resposta.Enviar)
    return LinhaDeSemResposta();
  if (AResposta.Resposta.Falhas.empty())
    return LinhaDoEnvio(AResposta.Leitura, "pedido de peso");
  return LinhaDeEnviadoComFalha(AResposta.Resposta.Bytes, AResposta.Carga, "pedido de peso",
                                AResposta.Resposta.Falhas);
}

void TComportamento::ResponderAoPedido() {
  const TRespostaAoPedido resposta = RespostaAoPedido();
  if (!resposta.Resposta.Enviar)
    return RegistrarNoTrafego(EventoDaResposta(resposta));
  if (resposta.Resposta.AtrasoMs > 0)
    return AdiarResposta(resposta);
  EnviarQuadro(resposta.Resposta.Bytes, EventoDaResposta(resposta));
  ++FPedidosRespondidos;
}

void TComportamento::AdiarResposta(TRespostaAoPedido AResposta) {
  const int atraso = AResposta.Resposta.AtrasoMs;
  if (!FRespostaImediata) {
    FAdiadasNoTick.push_back(
        {std::chrono::steady_clock::now() + std::chrono::milliseconds(atraso), std::move(AResposta)});
    return;
  }
  FAdiadasImediatas.Acrescentar(std::chrono::steady_clock::now() + std::chrono::milliseconds(atraso),
                                std::move(AResposta));
}

void TComportamento::EnviarAdiadaImediata(const TRespostaAoPedido& AResposta) {
  const TOrigemNoRegistro origem("monitor");
  try {
    EnviarRespostaAdiada(AResposta);
  } catch (const std::exception& erro) {
    PararMonitoracaoComErro(erro.what());
  } catch (...) {
    PararMonitoracaoComErro(std::string(ErroDesconhecido));
  }
}

void TComportamento::EnviarAdiadasVencidas() {
  const auto agora = std::chrono::steady_clock::now();
  while (!FAdiadasNoTick.empty() && FAdiadasNoTick.front().Vence <= agora) {
    const TRespostaAoPedido resposta = std::move(FAdiadasNoTick.front().Resposta);
    FAdiadasNoTick.erase(FAdiadasNoTick.begin());
    EnviarRespostaAdiada(resposta);
  }
}

void TComportamento::EnviarRespostaAdiada(const TRespostaAoPedido& AResposta) {
  // The immediate monitor counts it once it has left.
  if (FRespostaImediata && FRespostaImediata->EnviarSeEscutando(AResposta.Resposta.Bytes, true))
    return RegistrarNoTrafego(EventoDaResposta(AResposta));
  EnviarQuadro(AResposta.Resposta.Bytes, EventoDaResposta(AResposta));
  ++FPedidosRespondidos;
}

bool TComportamento::RespostasPorSair() const {
  if (!MonitoracaoLigada())
    return false;
  return !FAdiadasNoTick.empty() || FAdiadasImediatas.Quantos() > 0 ||
         (FRespostaImediata && FRespostaImediata->TemSaidaPorSair());
}

void TComportamento::QuandoPronta(std::function<void()> AAviso) {
  FQuandoPronta = std::move(AAviso);
  AvisarSePronta();
}

void TComportamento::AvisarSePronta() {
  if (!FQuandoPronta || !MonitoracaoLigada() || !PortaAberta())
    return;
  // Once only, and cleared first: what it runs may open the port again.
  const std::function<void()> aviso = std::move(FQuandoPronta);
  FQuandoPronta = nullptr;
  aviso();
}

void TComportamento::PararMonitoracaoComErro(const std::string& AMensagem) {
  PararMonitoracao();
  RegistrarErro(AMensagem, FFace.MostraErros());
  FFace.MostrarErroDoMonitor(AMensagem);
}

void TComportamento::PararMonitoracao() {
  if (FRespostaImediata)
    FRespostaImediata->Desligar();
  FTimer->Parar();
  // A port that failed is let go, so that the next tick opens it afresh:
  // after a host vanished, its dead descriptor would otherwise fail every
  // tick, and a device back at that name could never be reached.
  FecharPorta();
}

void TComportamento::LigarMonitoracaoSeMarcada() {
  if (ComunicacaoLiberada() || !FMonitoracaoMarcada)
    return;
  if (FRespostaImediata)
    FRespostaImediata->Ligar();
  // A running timer keeps its period; only a stopped one starts afresh.
  else
    FTimer->Iniciar();
  AvisarSePronta();
}

bool TComportamento::MonitoracaoLigada() const {
  if (ComunicacaoLiberada() || !FMonitoracaoMarcada)
    return false;
  return FRespostaImediata ? FRespostaImediata->Ligado() : FTimer->Ativo();
}


// --- Port connection -------------------------------------------------------

void TComportamento::PrepararComunicacao() {
  FDevice = std::make_unique<TBlockSerial>();
  FDevice->SetRaiseExcept(true);
}

// After the close has let the timer and the port go, a tick or a click still
// on its way must find nothing to use.
bool TComportamento::ComunicacaoLiberada() const {
  return !FDevice || FLiberada;
}

void TComportamento::LiberarComunicacao() {
  // The listeners go first, so nothing can reach a port already let go.
  if (FRespostaImediata)
    FRespostaImediata->Desligar();
  FTimer->Parar();
  FAdiadasImediatas.Cancelar();
  FEstabilizacao.Cancelar();
  FAdiadasNoTick.clear();
  FLiberada = true;
  FVigiaDosAvisos.reset();
  if (FDevice) {
    FecharPorta();
    FDevice->SoltarPortaPropria();
    FDevice.reset();
  }
}

void TComportamento::FecharPorta() {
  // Nothing may watch a descriptor about to close: its number may come
  // back for another file.
  if (FRespostaImediata)
    FRespostaImediata->PortaFechada();
  if (FDevice)
    FDevice->CloseSocket();
  if (!FDispositivoAberto.empty())
    RegistrarNoTrafego(LinhaDePortaFechada(FDispositivoAberto));
  FDispositivoAberto.clear();
}

void TComportamento::AtivarComunicacao() {
  const std::string porta = PortaSelecionada();
  if (porta.empty())
    throw EFilerError("Porta de comunicação não informada. abortando...");
  const std::string dispositivo = CaminhoDaPorta(FArquivoIni, porta);
  // Every opening starts from a closed port; only a change of device is news
  // for the log.
  if (dispositivo != FDispositivoAberto)
    FecharPorta();
  FDevice->CloseSocket();
  try {
    FDevice->Connect(dispositivo);
    const TLinhaSerial& linha = FModelo.Linha;
    FDevice->Config(linha.Baud, linha.Bits, linha.Paridade, linha.Parada == 2 ? 2 : 0, false,
                    false);
  } catch (...) {
    FecharPorta();
    throw;
  }
  if (FDispositivoAberto.empty())
    RegistrarNoTrafego(LinhaDePortaAberta(porta, dispositivo));
  FDispositivoAberto = dispositivo;
  if (!FVigiaDosAvisos && EhPortaPropria(dispositivo))
    FVigiaDosAvisos = VigiarAvisosDasPortas(
        FEventos, [](const std::string& AAviso) { RegistrarNoTrafego(AAviso); });
  AvisarSePronta();
}

void TComportamento::EnviarResposta(std::string_view ALeitura, std::string_view ACausa) {
  const std::string causa = std::string(ACausa) + (FOrigem.empty() ? "" : " (" + FOrigem + ")");
  // The user acted, and may act next as the host: a purge and a request
  // right after this returns must find the frame past the tool's end, or
  // the host would take this unasked frame for the reply to its request.
  EnviarQuadro(QuadroDaLeituraNoModelo(ALeitura), LinhaDoEnvio(ALeitura, causa),
               TAteOndeEnviar::ForaDaPonta);
}

void TComportamento::EnviarQuadro(const std::string& AQuadro, const TEventoDoRegistro& AEvento,
                                  TAteOndeEnviar AAteOnde) {
  if (ComunicacaoLiberada())
    throw EFilerError("A porta de comunicação já foi liberada: a balança está encerrando");
  if (FRespostaImediata && FRespostaImediata->EnviarSeEscutando(AQuadro, false, AAteOnde))
    return RegistrarNoTrafego(AEvento);
  FTimer->Parar();
  try {
    AtivarComunicacao();
    FDevice->SetDeadlockTimeout(TempoLimiteEnvio);
    FDevice->Purge();
    if (AAteOnde == TAteOndeEnviar::ForaDaPonta)
      FDevice->EnviarAteSerLido(AQuadro);
    else
      FDevice->SendString(AQuadro);
    RegistrarNoTrafego(AEvento);
  } catch (...) {
    LigarMonitoracaoSeMarcada();
    throw;
  }
  LigarMonitoracaoSeMarcada();
}

std::string TComportamento::StrAEnviar() const {
  return CalcularStrAEnviar(FLeitura, FFormato);
}

std::string TComportamento::DispositivoEscolhido() const {
  return CaminhoDaPorta(FArquivoIni, PortaSelecionada());
}

// --- Settings --------------------------------------------------------------

void TComportamento::RestaurarPorta() {
  const std::string salva = LerIni(ChavePortaComunicacao);
  if (!salva.empty() && !EhPortaDaLista(salva))
    AvisarPortaForaDaLista(salva);
  FIndiceDaPorta = Balanca::IndiceDaPorta(salva);
  FFace.EstadoMudou();
}

// The list holds COM1 to COM10 only; a name of another kind would be lost at
// the next save without a word, so the user hears of it where scripts look.
void TComportamento::AvisarPortaForaDaLista(const std::string& APorta) const {
  std::fprintf(stderr,
               "Aviso: a porta \"%s\" de %s não está na lista (COM1 a COM10); a balança usa %s. "
               "Para usar outro dispositivo, leve um nome COMn até ele em [PORTAS].\n",
               APorta.c_str(), FArquivoIni.c_str(), std::string(NomesDasPortas.front()).c_str());
}

void TComportamento::SalvarPorta() {
  GravarIni(ChavePortaComunicacao, PortaSelecionada());
}

std::string TComportamento::LerIni(std::string_view AChave) const {
  return Balanca::LerIni(FArquivoIni, SecaoConfig, AChave);
}

void TComportamento::GravarIni(std::string_view AChave, std::string_view AValor) const {
  Balanca::GravarIni(FArquivoIni, SecaoConfig, AChave, AValor);
}

} // namespace Balanca
