#include "Comandos.h"

#include "Erros.h"
#include "LeituraAtual.h"
#include "LerGramas.h"
#include "LerPreco.h"
#include "Portas.h"
#include "Registro.h"
#include "TextoDeBytes.h"
#include "Vocabulario.h"

#include <algorithm>
#include <cctype>

namespace Balanca::Controle {

namespace {

bool MesmaPorta(std::string_view AUm, std::string_view AOutro) {
  return std::ranges::equal(AUm, AOutro, [](unsigned char a, unsigned char b) {
    return std::toupper(a) == std::toupper(b);
  });
}

std::string SemQuebras(std::string ATexto) {
  std::ranges::replace(ATexto, '\n', ' ');
  std::ranges::replace(ATexto, '\r', ' ');
  return ATexto;
}

// Restores the face's plain origin even when a command throws.
class TOrigemDoComando {
public:
  TOrigemDoComando(TComportamento& AComportamento, std::string_view ANome)
      : FComportamento(AComportamento) {
    FComportamento.DefinirOrigem("comando de controle " + std::string(ANome));
  }
  ~TOrigemDoComando() { FComportamento.DefinirOrigem({}); }
  TOrigemDoComando(const TOrigemDoComando&) = delete;
  TOrigemDoComando& operator=(const TOrigemDoComando&) = delete;

private:
  TComportamento& FComportamento;
};

} // namespace

std::string TComandosDeControle::Executar(const std::string& ALinha) {
  const auto espaco = ALinha.find(' ');
  const std::string nome = ALinha.substr(0, espaco);
  const bool temArgumento = espaco != std::string::npos;
  const std::string argumento = temArgumento ? ALinha.substr(espaco + 1) : "";
  const TVerbete* verbete = AcharVerbete(nome);
  if (!verbete || verbete->Comando == TComando::Trafego)
    throw EFilerError("comando desconhecido: \"" + TextoVisivel(ALinha) + "\"");
  if (const std::string problema = ProblemaNoArgumento(*verbete, temArgumento, argumento);
      !problema.empty())
    throw EFilerError(problema);
  TOrigemDoComando origem(FComportamento, nome);
  switch (verbete->Comando) {
  case TComando::Peso:
    return Peso(argumento);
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
    return Monitorar(argumento);
  case TComando::Porta:
    return Porta(argumento);
  case TComando::Estado:
    return Estado();
  case TComando::Protocolo:
    return Protocolo(argumento);
  case TComando::Preco:
    return Preco(argumento);
  case TComando::Trafego:
    break;
  }
  throw EFilerError("comando desconhecido: \"" + TextoVisivel(ALinha) + "\"");
}

std::string TComandosDeControle::Peso(const std::string& AArgumento) {
  const unsigned long long gramas = LerGramas(AArgumento);
  FComportamento.DefinirLeitura(
      PesoParaExibicao(static_cast<double>(gramas) / 1000.0, FComportamento.Formato()));
  return Leitura();
}

std::string TComandosDeControle::Monitorar(const std::string& AArgumento) {
  if (AArgumento == "liga")
    FComportamento.LigarMonitoracaoAgora();
  else
    FComportamento.ckbMonitorarPortaClick(false);
  return {};
}

std::string TComandosDeControle::Porta(const std::string& AArgumento) {
  const int indice = IndiceDaPorta(AArgumento);
  if (!MesmaPorta(NomesDasPortas[static_cast<std::size_t>(indice)], AArgumento))
    throw EFilerError("porta desconhecida: \"" + TextoVisivel(AArgumento) + "\" (de COM1 a COM10)");
  FComportamento.cbxPortaComunicacaoChange(indice);
  return "porta=" + FComportamento.PortaSelecionada() + "\n";
}

std::string TComandosDeControle::Leitura() const {
  return "leitura=" + FComportamento.Leitura() + "\n";
}

std::string TComandosDeControle::Estado() const {
  const TComportamento& comportamento = FComportamento;
  const std::string porta = comportamento.PortaSelecionada();
  std::string monitoracao = "desligada";
  if (comportamento.MonitoracaoMarcada())
    monitoracao = comportamento.MonitoracaoLigada() ? "ligada" : "parada por erro";
  return Leitura() + "payload=" + comportamento.StrAEnviar() + "\nporta=" + porta +
         "\ndispositivo=" + CaminhoDaPorta(comportamento.ArquivoIni(), porta) +
         "\nconfiguracao=" + comportamento.ArquivoIni() + "\nmonitoracao=" + monitoracao +
         "\npedidos_respondidos=" + std::to_string(comportamento.PedidosRespondidos()) +
         "\npedacos_ignorados=" + std::to_string(comportamento.PedacosIgnorados()) +
         "\nultimo_erro=" + SemQuebras(comportamento.UltimoErro()) +
         "\nultimo_erro_em=" + comportamento.UltimoErroEm() + "\nlinhas_descartadas=" +
         std::to_string(TRegistroDeTrafego::Instancia().LinhasDescartadas()) + "\n" +
         EstadoDoModelo();
}

} // namespace Balanca::Controle
