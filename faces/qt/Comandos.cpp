// The control channel's commands: each one drives the window through the
// handler its control uses, so the window shows what the host gets.

#include "Controle.h"

#include "Erros.h"
#include "EventosDeTrafego.h"
#include "LeituraAtual.h"
#include "Portas.h"
#include "Trafego.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cctype>
#include <charconv>

using namespace Balanca;

namespace {

// The payload carries grams as five digits: 99,999 kg is the most a host
// reading it can see.
constexpr unsigned long long GramasMaximos = 99999;

[[noreturn]] void Recusar(const std::string& AMensagem) {
  throw EFilerError(AMensagem);
}

// A weight in kg as a user types it: digits, then "," or "." and at most
// three decimals. Signs, exponents and grouping are refused.
unsigned long long LerGramas(const std::string& ATexto) {
  // Caught ahead of the general check so that the message can point to the command that does
  // simulate a negative weight.
  if (ATexto.starts_with("-"))
    Recusar("peso negativo recusado: \"" + ATexto +
            "\" (para simular peso negativo use o comando negativo)");
  // Without a separator the position is npos, and substr then takes the whole text as the integer
  // part.
  const auto separador = ATexto.find_first_of(",.");
  const std::string inteiro = ATexto.substr(0, separador);
  const std::string decimais = separador == std::string::npos ? "" : ATexto.substr(separador + 1);
  const auto soDigitos = [](const std::string& AParte) {
    return std::ranges::all_of(AParte, [](unsigned char c) { return std::isdigit(c); });
  };
  // all_of is true for an empty string, so emptiness is tested apart: ",5" and "7," are both
  // refused, while "7" passes with no decimals.
  if (inteiro.empty() || !soDigitos(inteiro) || !soDigitos(decimais) ||
      (separador != std::string::npos && decimais.empty()))
    Recusar("peso inválido: \"" + ATexto + "\" (esperado um número em kg, como 7,318)");
  if (decimais.size() > 3)
    Recusar("peso inválido: \"" + ATexto + "\" (no máximo três casas decimais: gramas)");
  // Padding the decimals to three digits turns kilograms into grams without floating point: "7,3"
  // becomes "7" + "3" + "00", which is 7300.
  const std::string digitos = inteiro + decimais + std::string(3 - decimais.size(), '0');
  // Leading zeros are skipped so that they do not count against the five-digit limit: "007,318"
  // gives "007318" and is read as 7318. When every digit is zero the search returns npos, which
  // min turns into the size, and the weight is 0.
  const auto primeiro = std::min(digitos.find_first_not_of('0'), digitos.size());
  if (primeiro == digitos.size())
    return 0;
  unsigned long long gramas = 0;
  const auto [fim, erro] =
      std::from_chars(digitos.data() + primeiro, digitos.data() + digitos.size(), gramas);
  // The digit count refuses "100", which becomes "100000", six digits; "99,999" becomes 99999 and
  // passes. A number too long for the integer type is refused here as well.
  if (digitos.size() - primeiro > 5 || erro != std::errc() || gramas > GramasMaximos)
    Recusar("peso acima do que a balança envia: \"" + ATexto + "\" (máximo 99,999 kg)");
  return gramas;
}

// The characters are taken as unsigned because toupper is undefined for negative values other than
// EOF, which a plain char can hold for accented text.
bool MesmaPorta(std::string_view AUm, std::string_view AOutro) {
  return std::ranges::equal(AUm, AOutro, [](unsigned char a, unsigned char b) {
    return std::toupper(a) == std::toupper(b);
  });
}

// Estado answers with one key=value per line; a line break inside an error message would split its
// value and look like another field.
std::string SemQuebras(std::string ATexto) {
  std::ranges::replace(ATexto, '\n', ' ');
  std::ranges::replace(ATexto, '\r', ' ');
  return ATexto;
}

// Restores the window's plain origin even when a command throws.
class TOrigemDoComando {
public:
  TOrigemDoComando(TComportamento& AComportamento, const std::string& ANome)
      : FComportamento(AComportamento) {
    FComportamento.DefinirOrigem("comando de controle " + ANome);
  }
  ~TOrigemDoComando() { FComportamento.DefinirOrigem({}); }
  TOrigemDoComando(const TOrigemDoComando&) = delete;
  TOrigemDoComando& operator=(const TOrigemDoComando&) = delete;

private:
  TComportamento& FComportamento;
};

} // namespace

std::string TServidorControle::Executar(const std::string& ALinha) {
  // The line is split at the first space, and whatever follows it, further spaces included, is the
  // argument. "peso 7,318" gives "peso" and "7,318".
  const auto espaco = ALinha.find(' ');
  const std::string nome = ALinha.substr(0, espaco);
  const std::string argumento = espaco == std::string::npos ? "" : ALinha.substr(espaco + 1);
  // Set before the dispatch and alive until this method ends, so what the handlers do below
  // happens under this command's origin.
  TOrigemDoComando origem(*FJanela.FComportamento, nome);

  if (nome == "peso")
    return Peso(argumento);
  if (nome == "monitorar")
    return Monitorar(argumento);
  if (nome == "porta")
    return Porta(argumento);
  if (nome == "estado")
    return Estado();
  using TManipulador = void (TComportamento::*)();
  // These commands take no argument and share one answer, the reading after the click. With an
  // argument, as in "gerar 5", no entry matches and the line is refused as unknown.
  static const std::pair<std::string_view, TManipulador> Botoes[] = {
      {"gerar", &TComportamento::btnPesoGerarClick},
      {"enviar", &TComportamento::btnPesoEnviarClick},
      {"sobrepeso", &TComportamento::btnSimularSobrepesoClick},
      {"instavel", &TComportamento::btnSimularPesoInstavelClick},
      {"negativo", &TComportamento::btnSimularPesoNegativoClick},
  };
  for (const auto& [nomeDoBotao, manipulador] : Botoes)
    if (nome == nomeDoBotao && argumento.empty()) {
      (FJanela.FComportamento.get()->*manipulador)();
      return Leitura();
    }
  Recusar("comando desconhecido: \"" + ALinha + "\"");
}

std::string TServidorControle::Peso(const std::string& AArgumento) {
  const unsigned long long gramas = LerGramas(AArgumento);
  // The grams go back to kilograms, 7318 to 7.318, and into the display format before they reach
  // the window. The answer is then read from the window, not built from the argument.
  FJanela.DefinirLeitura(
      PesoParaExibicao(static_cast<double>(gramas) / 1000.0, FJanela.FComportamento->Formato()));
  return Leitura();
}

std::string TServidorControle::Monitorar(const std::string& AArgumento) {
  if (AArgumento != "liga" && AArgumento != "desliga")
    Recusar("use monitorar liga ou monitorar desliga");
  TComportamento& comportamento = *FJanela.FComportamento;
  // Setting the box from code emits no clicked signal, so the click handler is called by hand on
  // the next line.
  FJanela.ckbMonitorarPorta->setChecked(AArgumento == "liga");
  comportamento.ckbMonitorarPortaClick();
  if (AArgumento == "desliga")
    return {};
  // The port open now may be one chosen before: the selected one is the
  // one to be monitored.
  const TBlockSerial* porta = comportamento.Device();
  if (!porta)
    Recusar("A porta de comunicação já foi liberada: a balança está encerrando");
  // Nothing is left to do when the open port is already the selected device. An open port on
  // another device falls through to AtivarComunicacao.
  if (porta->InstanceActive() && porta->Device() == comportamento.DispositivoEscolhido())
    return {};
  // A script wants to know now, not at the next tick, that the port opens.
  try {
    comportamento.AtivarComunicacao();
  } catch (...) {
    // Monitoring is stopped before the same exception goes on to LerPedido, which sends its
    // message to the client as "erro".
    comportamento.PararMonitoracao();
    throw;
  }
  return {};
}

std::string TServidorControle::Porta(const std::string& AArgumento) {
  // The name at the index found is compared with the argument, so an index that does not stand for
  // the requested name is refused. Case is ignored: "com3" matches "COM3".
  const int indice = IndiceDaPorta(AArgumento);
  if (!MesmaPorta(NomesDasPortas[static_cast<std::size_t>(indice)], AArgumento))
    Recusar("porta desconhecida: \"" + AArgumento + "\" (de COM1 a COM10)");
  FJanela.cbxPortaComunicacao->setCurrentIndex(indice);
  FJanela.AtualizarDicasDasPortas();
  return "porta=" + FJanela.PortaSelecionada() + "\n";
}

std::string TServidorControle::Leitura() const {
  return "leitura=" + FJanela.LeituraAtual() + "\n";
}

std::string TServidorControle::Estado() const {
  const TComportamento& comportamento = *FJanela.FComportamento;
  const std::string porta = FJanela.PortaSelecionada();
  std::string monitoracao = "desligada";
  // A checked box tells what was asked for, not what is happening: checked while the monitoring is
  // off is reported as stopped by an error.
  if (FJanela.ckbMonitorarPorta->isChecked())
    monitoracao = comportamento.MonitoracaoLigada() ? "ligada" : "parada por erro";
  // Leitura already ends its line, so "payload=" starts a new one.
  return Leitura() + "payload=" + comportamento.StrAEnviar() + "\nporta=" + porta +
         "\ndispositivo=" + CaminhoDaPorta(comportamento.ArquivoIni(), porta) +
         "\nconfiguracao=" + comportamento.ArquivoIni() + "\nmonitoracao=" + monitoracao +
         "\npedidos_respondidos=" + std::to_string(comportamento.PedidosRespondidos()) +
         "\npedacos_ignorados=" + std::to_string(comportamento.PedacosIgnorados()) +
         "\nultimo_erro=" + SemQuebras(comportamento.UltimoErro()) +
         "\nultimo_erro_em=" + comportamento.UltimoErroEm() + "\n";
}
