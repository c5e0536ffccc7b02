// The window's behaviour: each handler names what the scale does, and the
// logic it calls lives in protocol/, serial/ and settings/.

#include "Comportamento.h"

#include "Erros.h"
#include "EventosDeTrafego.h"
#include "Ini.h"
#include "LeituraAtual.h"
#include "Portas.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Balanca {

namespace {

constexpr int TempoLimiteEnvio = 1000;
constexpr int TempoLimiteLeitura = 100;

// Local time to the millisecond, as the state report tells it:
// "2026-12-15T15:30:55.123".
std::string AgoraComMilissegundos() {
  using namespace std::chrono;
  const auto agora = system_clock::now();
  const std::time_t segundos = system_clock::to_time_t(agora);
  const auto milissegundos = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &segundos);
#else
  localtime_r(&segundos, &local);
#endif
  char texto[40];
  const std::size_t tamanho = std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &local);
  std::snprintf(texto + tamanho, sizeof texto - tamanho, ".%03d",
                static_cast<int>(milissegundos));
  return texto;
}

} // namespace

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

TComportamento::TComportamento(TJanela& AJanela, std::string AArquivoIni, TFormatoNumero AFormato)
    : FJanela(AJanela), FArquivoIni(std::move(AArquivoIni)), FFormato(std::move(AFormato)) {}

TComportamento::~TComportamento() {
  LiberarComunicacao();
}

void TComportamento::MostrarErro(std::string_view AMensagem) {
  RegistrarErro(std::string(AMensagem), true);
  FJanela.MostrarErroPadrao(std::string(AMensagem));
}

void TComportamento::RegistrarErro(const std::string& AMensagem, bool ANaJanela) {
  FUltimoErro = AMensagem;
  FUltimoErroEm = AgoraComMilissegundos();
  FJanela.Registrar(LinhaDeErro(AMensagem, ANaJanela));
}

// --- Program start and end -------------------------------------------------

void TComportamento::FormCreate() {
  RestaurarPorta();
  PrepararComunicacao();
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
  FJanela.DefinirLeitura(GerarPeso(FFormato));
}

void TComportamento::btnPesoEnviarClick() {
  EnviarResposta(StrAEnviar(), "Enviar peso");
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
  FJanela.DefinirLeitura(ACodigo);
}

void TComportamento::cbxPortaComunicacaoChange() {
  // The port held so far is no longer the chosen one: let it go, so that the
  // next tick or send opens the new choice instead of the old line.
  FecharPorta();
}

// --- Request monitor -------------------------------------------------------

void TComportamento::ckbMonitorarPortaClick() {
  const bool marcada = FJanela.MonitoracaoMarcada();
  if (marcada && FJanela.PortaSelecionada().empty()) {
    FJanela.MarcarMonitoracao(false);
    throw EFilerError("Antes de ativar a monitoração informe a porta de comunicação");
  }
  if (marcada) {
    LigarMonitoracaoSeMarcada();
    return;
  }
  FJanela.PararTimer();
  if (FRespostaImediata)
    FRespostaImediata->Desligar();
}

void TComportamento::LerSerial() {
  if (ComunicacaoLiberada())
    return;
  try {
    if (!FDevice->InstanceActive())
      AtivarComunicacao();
    if (FDevice->WaitingData() > 0)
      ResponderSeForPedido(FDevice->RecvPacket(TempoLimiteLeitura));
    LigarMonitoracaoSeMarcada();
    FJanela.ProcessarEventos();
  } catch (const std::exception& erro) {
    PararMonitoracaoComErro(erro.what());
  } catch (...) {
    PararMonitoracaoComErro(std::string(ErroDesconhecido));
  }
}

void TComportamento::ResponderSeForPedido(const std::string& ADados) {
  FJanela.Registrar(LinhaDeRecebido(ADados));
  if (!EhPedidoDePeso(ADados)) {
    ++FPedacosIgnorados;
    return;
  }
  EnviarResposta(StrAEnviar(), "pedido de peso");
  ++FPedidosRespondidos;
}

void TComportamento::PararMonitoracaoComErro(const std::string& AMensagem) {
  PararMonitoracao();
  RegistrarErro(AMensagem, true);
  FJanela.MostrarErroDoMonitor(AMensagem);
}

void TComportamento::PararMonitoracao() {
  if (FRespostaImediata)
    FRespostaImediata->Desligar();
  FJanela.PararTimer();
  // A port that failed is let go, so that the next tick opens it afresh:
  // after a host vanished, its dead descriptor would otherwise fail every
  // tick, and a device back at that name could never be reached.
  FecharPorta();
}

void TComportamento::LigarMonitoracaoSeMarcada() {
  if (ComunicacaoLiberada() || !FJanela.MonitoracaoMarcada())
    return;
  if (FRespostaImediata)
    FRespostaImediata->Ligar();
  // A running timer keeps its period; only a stopped one starts afresh.
  else if (!FJanela.TimerAtivo())
    FJanela.IniciarTimer();
}

bool TComportamento::MonitoracaoLigada() const {
  if (ComunicacaoLiberada() || !FJanela.MonitoracaoMarcada())
    return false;
  return FRespostaImediata ? FRespostaImediata->Ligado() : FJanela.TimerAtivo();
}

void TComportamento::UsarRespostaImediata(TRespostaImediata& ARespostaImediata) {
  if (FRespostaImediata || ComunicacaoLiberada())
    return;
  FRespostaImediata = &ARespostaImediata;
  FJanela.Registrar("resposta imediata: cada ENQ é respondido assim que chega");
  // A tick already under way gives way to the new monitor.
  FJanela.PararTimer();
  LigarMonitoracaoSeMarcada();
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
  if (FRespostaImediata) {
    FRespostaImediata->Desligar();
    FRespostaImediata = nullptr;
  }
  FJanela.PararTimer();
  FLiberada = true;
  if (FDevice) {
    FecharPorta();
    FDevice.reset();
  }
}

void TComportamento::FecharPorta() {
  if (FDevice)
    FDevice->CloseSocket();
  if (!FDispositivoAberto.empty())
    FJanela.Registrar(LinhaDePortaFechada(FDispositivoAberto));
  FDispositivoAberto.clear();
}

void TComportamento::AtivarComunicacao() {
  const std::string porta = FJanela.PortaSelecionada();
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
    FDevice->Config(9600, 8, 'N', 0, false, false);
  } catch (...) {
    FecharPorta();
    throw;
  }
  if (FDispositivoAberto.empty())
    FJanela.Registrar(LinhaDePortaAberta(porta, dispositivo));
  FDispositivoAberto = dispositivo;
}

void TComportamento::EnviarResposta(std::string_view AComando, std::string_view ACausa) {
  if (ComunicacaoLiberada())
    throw EFilerError("A porta de comunicação já foi liberada: a balança está encerrando");
  const std::string causa = std::string(ACausa) + (FOrigem.empty() ? "" : " (" + FOrigem + ")");
  if (FRespostaImediata && FRespostaImediata->EnviarSeEscutando(MontarQuadro(AComando)))
    return FJanela.Registrar(LinhaDeEnviado(AComando, causa));
  FJanela.PararTimer();
  try {
    AtivarComunicacao();
    FDevice->SetDeadlockTimeout(TempoLimiteEnvio);
    FDevice->Purge();
    FDevice->SendString(MontarQuadro(AComando));
    FJanela.Registrar(LinhaDeEnviado(AComando, causa));
  } catch (...) {
    LigarMonitoracaoSeMarcada();
    throw;
  }
  LigarMonitoracaoSeMarcada();
}

std::string TComportamento::StrAEnviar() const {
  return CalcularStrAEnviar(FJanela.LeituraAtual(), FFormato);
}

std::string TComportamento::DispositivoEscolhido() const {
  return CaminhoDaPorta(FArquivoIni, FJanela.PortaSelecionada());
}

// --- Settings --------------------------------------------------------------

void TComportamento::RestaurarPorta() {
  const std::string salva = LerIni(ChavePortaComunicacao);
  if (!salva.empty() && !EhPortaDaLista(salva))
    AvisarPortaForaDaLista(salva);
  FJanela.SelecionarPorta(IndiceDaPorta(salva));
}

// The list holds COM1 to COM10 only; a name of another kind would be lost at
// the next save without a word, so the user hears of it where scripts look.
void TComportamento::AvisarPortaForaDaLista(const std::string& APorta) const {
  std::fprintf(stderr,
               "Aviso: a porta \"%s\" de %s não está na lista (COM1 a COM10); a janela usa %s. "
               "Para usar outro dispositivo, leve um nome COMn até ele em [PORTAS].\n",
               APorta.c_str(), FArquivoIni.c_str(), std::string(NomesDasPortas.front()).c_str());
}

void TComportamento::SalvarPorta() {
  GravarIni(ChavePortaComunicacao, FJanela.PortaSelecionada());
}

std::string TComportamento::LerIni(std::string_view AChave) const {
  return Balanca::LerIni(FArquivoIni, SecaoConfig, AChave);
}

void TComportamento::GravarIni(std::string_view AChave, std::string_view AValor) const {
  Balanca::GravarIni(FArquivoIni, SecaoConfig, AChave, AValor);
}

} // namespace Balanca
