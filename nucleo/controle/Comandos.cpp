/*
 * Turns control command lines into calls on the TComportamento it refers to and answers with
 * "name=value" lines. Analisar checks a line against the vocabulary before anything is changed,
 * then Despachar picks the handler. Executar lets errors reach its caller, while ExecutarPasso,
 * which the scenario player calls for a step, records them so that the next step still runs. A
 * scenario file is checked whole by the parsers its commands use when they run, before its first
 * step is played.
 */
#include "Comandos.h"

#include "ArquivoDoUsuario.h"
#include "Erros.h"
#include "EstadoJson.h"
#include "EventosDeTrafego.h"
#include "FalhasNaLinha.h"
#include "LeituraAtual.h"
#include "LerGramas.h"
#include "LerPreco.h"
#include "PortaPropria.h"
#include "Portas.h"
#include "Protocolos.h"
#include "Registro.h"
#include "TextoDeBytes.h"
#include "Vocabulario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <system_error>

namespace Balanca::Controle {

namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values. Lengths
// must match too: "com1" equals "COM1", but not "COM10".
bool MesmaPorta(std::string_view AUm, std::string_view AOutro) {
  return std::ranges::equal(AUm, AOutro, [](unsigned char a, unsigned char b) {
    return std::toupper(a) == std::toupper(b);
  });
}

// EstadoEmJson cuts the state into fields line by line, so a break inside a value would start a
// false field. Each break character becomes one space, so "\r\n" leaves two.
std::string SemQuebras(std::string ATexto) {
  std::ranges::replace(ATexto, '\n', ' ');
  std::ranges::replace(ATexto, '\r', ' ');
  return ATexto;
}

// Restores the face's plain origin even when a command throws. AOrigem
// names who asked in a frame's cause ("comando de controle peso"), and
// ARegistro in the JSON log ("controle", "cenario").
class TOrigemDoComando {
public:
  TOrigemDoComando(TComportamento& AComportamento, std::string AOrigem, std::string_view ARegistro)
      : FComportamento(AComportamento), FRegistro(ARegistro) {
    FComportamento.DefinirOrigem(std::move(AOrigem));
  }
  ~TOrigemDoComando() { FComportamento.DefinirOrigem({}); }
  TOrigemDoComando(const TOrigemDoComando&) = delete;
  TOrigemDoComando& operator=(const TOrigemDoComando&) = delete;

private:
  TComportamento& FComportamento;
  // Destroyed after the destructor's body has run, so the behaviour's origin is cleared first and
  // the log's goes last.
  TOrigemNoRegistro FRegistro;
};

// A command line cut into its entry in the vocabulary and its argument;
// throws for an unknown command or arguments that do not suit it.
struct TLinhaDeComando {
  // Never null in what Analisar returns; callers dereference it without a test.
  const TVerbete* Verbete = nullptr;
  std::string Nome;
  std::string Argumento;
};

TLinhaDeComando Analisar(std::string_view ALinha) {
  const auto espaco = ALinha.find(' ');
  TLinhaDeComando linha;
  linha.Nome = std::string(ALinha.substr(0, espaco));
  // Only the first space cuts, so the argument keeps its own spaces: "estabilizar 2500 800" gives
  // "estabilizar" and "2500 800". Without a space the whole line is the name and the argument is
  // empty.
  linha.Argumento = espaco == std::string_view::npos ? "" : std::string(ALinha.substr(espaco + 1));
  linha.Verbete = AcharVerbete(linha.Nome);
  // Trafego is in the vocabulary but has no handler in Despachar, so it gets the same refusal as
  // an unknown word.
  if (!linha.Verbete || linha.Verbete->Comando == TComando::Trafego)
    throw EFilerError("comando desconhecido: \"" + TextoVisivel(ALinha) + "\"");
  const std::vector<std::string> palavras = PalavrasDoArgumento(*linha.Verbete, linha.Argumento);
  // The first word is passed as "" when there is none, since indexing the empty vector would be
  // undefined. An empty answer means that the argument suits the command.
  if (const std::string problema =
          ProblemaNoArgumento(*linha.Verbete, palavras.size(), palavras.empty() ? "" : palavras[0]);
      !problema.empty())
    throw EFilerError(problema);
  return linha;
}

// An hour of settling is already far beyond any item on a platter.
constexpr int EstabilizacaoMaximaMs = 3600000;

struct TEstabilizacao {
  unsigned long long Gramas = 0;
  int Ms = 0;
};

// Reads "GRAMS MS", as in "2500 800", and throws unless both parts hold.
TEstabilizacao LerEstabilizacao(const std::string& AArgumento, const TLimiteDoPeso& ALimite) {
  const auto espaco = AArgumento.find(' ');
  TEstabilizacao estabilizacao;
  estabilizacao.Gramas = LerGramas(AArgumento.substr(0, espaco), ALimite);
  const std::string ms = espaco == std::string::npos ? "" : AArgumento.substr(espaco + 1);
  // from_chars skips no blanks and takes no plus sign, and the test on fim demands that it used up
  // the text: "800ms" stops at the "m" and is refused, as are "+800" and a second space before the
  // number. A value too large for int comes back as an error.
  const auto [fim, erro] = std::from_chars(ms.data(), ms.data() + ms.size(), estabilizacao.Ms);
  if (ms.empty() || erro != std::errc() || fim != ms.data() + ms.size() || estabilizacao.Ms < 0 ||
      estabilizacao.Ms > EstabilizacaoMaximaMs)
    throw EFilerError("tempo inválido: \"" + TextoVisivel(ms) + "\" (esperados milissegundos, de 0 a " +
                      std::to_string(EstabilizacaoMaximaMs) + ")");
  return estabilizacao;
}

// The reading's weight in grams, whatever the number format shows it in;
// "" when the reading is no weight.
std::string GramasDaLeitura(const TComportamento& AComportamento) {
  const TPesagem pesagem = InterpretarLeitura(AComportamento.Leitura(), AComportamento.Formato());
  return pesagem.Estado == TPesagem::TEstado::Peso ? std::to_string(pesagem.Gramas) : "";
}

// Only a regular file is played: a FIFO or a device would hold the whole
// tool in open() or read(), and another user's link in /tmp could point it
// at a file of ours (see ArquivoDoUsuario.h).
std::string LerArquivoDoCenario(const std::string& ACaminho) {
  try {
    return LerArquivoDoUsuario(ACaminho, TComandosDeControle::TamanhoMaximoDoCenario);
  } catch (const std::system_error& erro) {
    // The size limit gets a message of its own that names the maximum, 4 MiB; other failures carry
    // the system's reason for the error code.
    if (erro.code() == std::errc::file_too_large)
      throw EFilerError("cenário recusado, nada foi tocado: " + CaminhoVisivel(ACaminho) +
                        ": grande demais (no máximo " +
                        std::to_string(TComandosDeControle::TamanhoMaximoDoCenario / (1024 * 1024)) +
                        " MiB)");
    throw EFilerError("cenário recusado, nada foi tocado: " + CaminhoVisivel(ACaminho) + ": " +
                      erro.code().message());
  }
}

// A refusal names the line and why, never what the line holds: the file may
// be one its writer could not read (a link to a file of ours), and the
// refusal goes to them and to the log. The reasons of the state commands
// quote what they were given ("peso inválido: \"2,5x\" (...)"), TextoVisivel
// escaping every quote inside: the quoted part is left out.
std::string SemOTextoCitado(const std::string& AMotivo) {
  std::string motivo;
  bool citando = false;
  for (std::size_t i = 0; i < AMotivo.size(); ++i) {
    const char c = AMotivo[i];
    // A backslash inside the quotes takes the next character with it, so an escaped quote does not
    // end the quoted part early.
    if (citando && c == '\\') {
      ++i;
    } else if (c == '"') {
      // An opening quote also takes back the ": " before it, so "peso inválido: \"2,5x\" (...)"
      // comes out as "peso inválido (...)".
      citando = !citando;
      if (citando && motivo.ends_with(": "))
        motivo.resize(motivo.size() - 2);
    } else if (!citando) {
      motivo += c;
    }
  }
  return motivo;
}

} // namespace

TComandosDeControle::TComandosDeControle(TComportamento& AComportamento)
    : FComportamento(AComportamento),
      FTocador(AComportamento.Eventos(),
               [this](const TPassoDoCenario& APasso) { ExecutarPasso(APasso); }) {
  // Requests are passed on to the player as they arrive, so that a scenario can follow the host as
  // well as the clock of its events.
  FComportamento.AoChegarPedido([this] { FTocador.PedidoChegou(); });
}

// Both callbacks capture this object, and the behaviour is only referred to, not owned. They are
// taken back here, before FTocador is destroyed, so that no later request or port opening calls
// into a player that is gone.
TComandosDeControle::~TComandosDeControle() {
  FComportamento.AoChegarPedido(nullptr);
  FComportamento.QuandoPronta(nullptr);
}

// Takes the largest weight over the protocols named here, each with its default adjustments and
// with TAjustesDoProtocolo{2}. A name that ProtocoloPorNome does not find is skipped. A protocol
// missing from this list does not raise the limit, and heavier steps meant for it would be refused
// on loading.
TLimiteDoPeso TComandosDeControle::LimiteDeTodosOsProtocolos() {
  long long gramas = 0;
  for (const std::string_view nome : {"padrao", "p05", "magellan", "digitron", "quilos", "prix-a", "p03"})
    if (const auto protocolo = ProtocoloPorNome(nome))
      gramas = std::max({gramas, GramasMaximas(*protocolo),
                         GramasMaximas(*protocolo, TAjustesDoProtocolo{2})});
  return {static_cast<unsigned long long>(gramas), "o de maior alcance"};
}

std::vector<TPassoDoCenario> TComandosDeControle::LerArquivoDeCenario(const std::string& ACaminho,
                                                                      const TLimiteDoPeso& ALimite) {
  try {
    // The text ProblemaNoPassoAte returns is the reason a step is refused, and "" lets it through.
    return LerCenario(LerArquivoDoCenario(ACaminho), [&ALimite](std::string_view AComando) {
      return ProblemaNoPassoAte(AComando, ALimite);
    });
  } catch (const ECenarioInvalido& erro) {
    throw EFilerError("cenário recusado, nada foi tocado: " + CaminhoVisivel(ACaminho) + ": " +
                      erro.what());
  }
}

void TComandosDeControle::TocarQuandoPronta(std::string ACaminho,
                                            std::vector<TPassoDoCenario> APassos) {
  // Held until then, so that the state report (and "aguardar cenario")
  // sees it waiting, at step 0, from the start.
  const std::string nome = CaminhoVisivel(ACaminho);
  // The steps must be in the player before the callback is set, as Comecar is given none. The path
  // is moved away here, which is why nome was made first.
  FTocador.Preparar(std::move(ACaminho), std::move(APassos));
  FComportamento.QuandoPronta([this, nome] {
    const TOrigemNoRegistro registro("cenario");
    RegistrarNoTrafego("cenario: " + nome + " começa (monitoração ligada, porta aberta)");
    FTocador.Comecar();
  });
}

// Analisar runs before the origin is set, so a refused line throws without touching the behaviour.
// The origin carries the command's name but not its argument, and is cleared on a throw as well.
std::string TComandosDeControle::Executar(const std::string& ALinha) {
  const TLinhaDeComando linha = Analisar(ALinha);
  TOrigemDoComando origem(FComportamento, "comando de controle " + linha.Nome, "controle");
  return Despachar(*linha.Verbete, linha.Argumento);
}

void TComandosDeControle::ExecutarPasso(const TPassoDoCenario& APasso) {
  // Declared outside the try so that it also covers the catch: by then origem has been destroyed
  // and no longer marks the log.
  const TOrigemNoRegistro registro("cenario");
  RegistrarNoTrafego(LinhaDePassoDoCenario(APasso.Linha, APasso.Comando));
  try {
    const TLinhaDeComando linha = Analisar(APasso.Comando);
    TOrigemDoComando origem(FComportamento, "cenario, linha " + std::to_string(APasso.Linha),
                            "cenario");
    // The output is dropped, since a step has nobody to answer.
    Despachar(*linha.Verbete, linha.Argumento);
  } catch (const std::exception& erro) {
    // The scenario goes on: a host's test wants the next steps all the same.
    FComportamento.RegistrarErro("cenario, linha " + std::to_string(APasso.Linha) + ": " + erro.what(),
                                 false);
  }
}

std::string TComandosDeControle::ProblemaNoPasso(std::string_view AComando) const {
  return ProblemaNoPassoAte(AComando, LimiteDoPeso());
}

// A dry run: the command's own parser is called for the exception it may throw, and what it reads
// is discarded.
std::string TComandosDeControle::ProblemaNoPassoAte(std::string_view AComando,
                                                    const TLimiteDoPeso& ALimite) {
  try {
    const TLinhaDeComando linha = Analisar(AComando);
    if (!linha.Verbete->DeEstado)
      return "o comando " + linha.Nome +
             " não é de estado (use peso, gerar, sobrepeso, instavel, negativo, estabilizar ou falha)";
    // Only commands whose values need more than the vocabulary's check are parsed here. Falha is
    // tried on a temporary TFalhasNaLinha, so the faults in force stay as they are.
    if (linha.Verbete->Comando == TComando::Peso)
      LerGramas(linha.Argumento, ALimite);
    else if (linha.Verbete->Comando == TComando::Estabilizar)
      LerEstabilizacao(linha.Argumento, ALimite);
    else if (linha.Verbete->Comando == TComando::Falha)
      TFalhasNaLinha().Definir(linha.Argumento);
  } catch (const std::exception& erro) {
    // The quoted input is cut before the reason leaves: "comando desconhecido: \"abc\"" is
    // reported as "comando desconhecido".
    return SemOTextoCitado(erro.what());
  }
  return {};
}

// The button commands answer with the reading as it stands after the click handler returns. There
// is no default case, so a TComando added without one ends at the throw below.
std::string TComandosDeControle::Despachar(const TVerbete& AVerbete, const std::string& AArgumento) {
  switch (AVerbete.Comando) {
  case TComando::Peso:
    return Peso(AArgumento);
  case TComando::Gerar:
    FComportamento.btnPesoGerarClick();
    return Leitura();
  case TComando::Enviar:
    FComportamento.btnPesoEnviarClick();
    return Leitura();
  case TComando::Sobrepeso:
    FComportamento.btnSimularSobrepesoClick();
    return Leitura();
  case TComando::Instavel:
    FComportamento.btnSimularPesoInstavelClick();
    return Leitura();
  case TComando::Negativo:
    FComportamento.btnSimularPesoNegativoClick();
    return Leitura();
  case TComando::Monitorar:
    return Monitorar(AArgumento);
  case TComando::Porta:
    return Porta(AArgumento);
  case TComando::Estado:
    // The JSON is made from the text form, so a field added to Estado reaches both.
    return AArgumento == "--json" ? EstadoEmJson(Estado()) : Estado();
  case TComando::Protocolo:
    return Protocolo(AArgumento);
  case TComando::Preco:
    return Preco(AArgumento);
  case TComando::Falha:
    return Falha(AArgumento);
  case TComando::Estabilizar:
    return Estabilizar(AArgumento);
  case TComando::Cenario:
    return Cenario(AArgumento);
  case TComando::Aguardar:
    // balanca-controle does the waiting; each of its tries asks this, so
    // that the log tells of them by name.
    return Estado();
  case TComando::Trafego:
    break;
  }
  throw EFilerError("comando desconhecido: \"" + std::string(AVerbete.Nome) + "\"");
}

// Answers with the faults now in force as the behaviour describes them, not with the argument.
std::string TComandosDeControle::Falha(const std::string& AArgumento) {
  FComportamento.DefinirFalha(AArgumento);
  return "falhas=" + FComportamento.DescreverFalhas() + "\n";
}

std::string TComandosDeControle::Estabilizar(const std::string& AArgumento) {
  // Read in full before the behaviour is called, so a bad weight or time changes nothing.
  const TEstabilizacao estabilizacao = LerEstabilizacao(AArgumento, LimiteDoPeso());
  FComportamento.Estabilizar(
      PesoParaExibicao(static_cast<double>(estabilizacao.Gramas) / 1000.0, FComportamento.Formato()),
      estabilizacao.Ms);
  return Leitura() + "estabilizar=" + FComportamento.DescreverEstabilizacao() + "\n";
}

// "parar" is a reserved word here, so that exact argument is not taken as a file name.
std::string TComandosDeControle::Cenario(const std::string& AArgumento) {
  if (AArgumento == "parar") {
    // The start waiting for the port is dropped too; otherwise a stopped scenario could still
    // begin when the port opens.
    FComportamento.QuandoPronta(nullptr);
    FTocador.Parar();
    return "cenario=" + FTocador.Descrever() + "\n";
  }
  // Loading comes first because it throws on a bad file: the scenario that is playing or waiting
  // is then left alone.
  std::vector<TPassoDoCenario> passos = LerArquivoDeCenario(AArgumento, LimiteDoPeso());
  // The one the command starts takes the place of one still waiting for
  // the port (--cenario).
  FComportamento.QuandoPronta(nullptr);
  FTocador.Tocar(AArgumento, std::move(passos));
  return "cenario=" + FTocador.Descrever() + "\n";
}

std::string TComandosDeControle::Peso(const std::string& AArgumento) {
  // Grams are whole numbers, while PesoParaExibicao is given kilograms: 2500 becomes 2.5 and is
  // then written in the number format in use.
  const unsigned long long gramas = LerGramas(AArgumento, LimiteDoPeso());
  FComportamento.DefinirLeitura(
      PesoParaExibicao(static_cast<double>(gramas) / 1000.0, FComportamento.Formato()));
  return Leitura();
}

std::string TComandosDeControle::Monitorar(const std::string& AArgumento) {
  // Only "liga" is tested, and any other argument takes the else branch, so a new word in the
  // vocabulary would need its own test here.
  if (AArgumento == "liga")
    FComportamento.LigarMonitoracaoAgora();
  else
    FComportamento.ckbMonitorarPortaClick(false);
  return {};
}

std::string TComandosDeControle::Porta(const std::string& AArgumento) {
  const int indice = IndiceDaPorta(AArgumento);
  // The name found at the index is compared with the one asked for, so an index that stands for
  // another port is refused instead of selecting that port.
  if (!MesmaPorta(NomesDasPortas[static_cast<std::size_t>(indice)], AArgumento))
    throw EFilerError("porta desconhecida: \"" + TextoVisivel(AArgumento) + "\" (de COM1 a COM10)");
  FComportamento.cbxPortaComunicacaoChange(indice);
  return "porta=" + FComportamento.PortaSelecionada() + "\n";
}

// Worked out anew on each call from the model in use, so after a change of protocol the next
// command is held to the new limit.
TLimiteDoPeso TComandosDeControle::LimiteDoPeso() const {
  const TModelo& modelo = FComportamento.Modelo();
  return {static_cast<unsigned long long>(GramasMaximas(modelo.Protocolo, modelo.Ajustes)),
          std::string(NomeDoProtocolo(modelo.Protocolo))};
}

std::string TComandosDeControle::Leitura() const {
  return "leitura=" + FComportamento.Leitura() + "\n";
}

// Writes one "name=value" per line, and EstadoEmJson depends on that form and on several of the
// names. The last two calls add whole lines of their own, hence the break after cenario.
std::string TComandosDeControle::Estado() const {
  const TComportamento& comportamento = FComportamento;
  const std::string porta = comportamento.PortaSelecionada();
  std::string monitoracao = "desligada";
  // The mark and the actual monitoring are separate: marked but not running is reported as "parada
  // por erro", and unmarked stays "desligada".
  if (comportamento.MonitoracaoMarcada())
    monitoracao = comportamento.MonitoracaoLigada() ? "ligada" : "parada por erro";
  // Built once, so payload and quadro describe the same frame.
  const std::string quadro = comportamento.QuadroDaLeituraNoModelo(comportamento.Leitura());
  return Leitura() + "gramas=" + GramasDaLeitura(comportamento) + "\n" + "payload=" +
         TextoVisivel(CampoDePesoDoQuadro(comportamento.Modelo().Protocolo, quadro)) +
         "\nquadro=" + EmHexadecimal(quadro) + "\nporta=" + porta +
         "\ndispositivo=" + CaminhoDaPorta(comportamento.ArquivoIni(), porta) +
         "\nconfiguracao=" + comportamento.ArquivoIni() + "\nmonitoracao=" + monitoracao +
         "\npedidos_respondidos=" + std::to_string(comportamento.PedidosRespondidos()) +
         "\npedacos_ignorados=" + std::to_string(comportamento.PedacosIgnorados()) +
         "\nultimo_erro=" + SemQuebras(comportamento.UltimoErro()) +
         "\nultimo_erro_em=" + comportamento.UltimoErroEm() + "\nlinhas_descartadas=" +
         std::to_string(TRegistroDeTrafego::Instancia().LinhasDescartadas()) +
         "\nporta_aberta=" + (comportamento.PortaAberta() ? "sim" : "nao") +
         "\nfalhas=" + comportamento.DescreverFalhas() +
         "\nestabilizar=" + comportamento.DescreverEstabilizacao() +
         "\ncenario=" + SemQuebras(FTocador.Descrever()) + "\n" +
         EstadoDaPortaPropria(CaminhoDaPorta(comportamento.ArquivoIni(), porta)) +
         EstadoDoModelo();
}

} // namespace Balanca::Controle
