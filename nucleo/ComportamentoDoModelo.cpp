// The scale's model: which protocol frames the reading, what the host's
// bytes ask for in it, the price per kg and the continuous sending of p03.

#include "Comportamento.h"

#include "Erros.h"
#include "EventosDeTrafego.h"
#include "EventosDoModelo.h"
#include "Registro.h"

namespace Balanca {

void TComportamento::LerModelo() {
  try {
    FModelo = LerModeloDoIni(FArquivoIni);
  } catch (const EAjusteDoModelo& erro) {
    // The plain scale answers meanwhile; the user hears what was refused.
    MostrarErro(std::string(erro.what()) + " em " + FArquivoIni);
  }
  FTimerContinuo = FEventos.CriarTemporizador("FTimerContinuo", FModelo.IntervaloContinuo, false,
                                              [this] { EnviarContinuo(); });
  if (FModelo.EnvioContinuo)
    FTimerContinuo->Iniciar();
  if (FModelo.Protocolo != TProtocolo::Padrao || TextoDaLinha(FModelo.Linha) != "9600,8,N,1")
    RegistrarNoTrafego(LinhaDoModelo(FModelo));
}

void TComportamento::UsarOpcoesDoModelo(const std::string& AProtocolo, const std::string& ALinha) {
  if (!ALinha.empty()) {
    FModelo.Linha = LerLinha(ALinha);
    // The next opening sets the line up anew.
    FecharPorta();
  }
  if (!AProtocolo.empty())
    FModelo.Protocolo = LerProtocolo(AProtocolo);
  if (!AProtocolo.empty() || !ALinha.empty())
    RegistrarNoTrafego(LinhaDoModelo(FModelo));
  FFace.EstadoMudou();
}

void TComportamento::DefinirProtocolo(TProtocolo AProtocolo) {
  FModelo.Protocolo = AProtocolo;
  // A price write half read belongs to the protocol left behind.
  FLeitorDePedidos = {};
  RegistrarNoTrafego(LinhaDoModelo(FModelo));
  FFace.EstadoMudou();
}

void TComportamento::DefinirPreco(long long APrecoPorKg) {
  FModelo.PrecoPorKg = APrecoPorKg;
  FFace.EstadoMudou();
}

std::string TComportamento::QuadroDaLeituraNoModelo(std::string_view ALeitura) const {
  return QuadroDaLeitura(FModelo.Protocolo, ALeitura, FFormato, FModelo.PrecoPorKg,
                         FModelo.Ajustes);
}

TEventoDoRegistro TComportamento::LinhaDoEnvio(std::string_view ALeitura,
                                               std::string_view ACausa) const {
  const std::string carga = CalcularStrAEnviar(ALeitura, FFormato);
  if (FModelo.Protocolo == TProtocolo::Padrao)
    return LinhaDeEnviado(carga, ACausa);
  return LinhaDeEnviadoNoModelo(QuadroDaLeituraNoModelo(ALeitura), carga, FModelo.Protocolo,
                                ACausa);
}

TEventoDoRegistro TComportamento::AceitarPreco(long long APrecoPorKg) {
  DefinirPreco(APrecoPorKg);
  return LinhaDePrecoRecebido(APrecoPorKg);
}

// The tick's rule in every protocol: a chunk is a request only when it is
// exactly the request byte, and a price write only when it is exactly one.
void TComportamento::ResponderNoModelo(const std::string& ADados) {
  const TProtocolo protocolo = FModelo.Protocolo;
  const auto preco = TemPreco(protocolo) ? LerEscritaDePreco(ADados) : std::nullopt;
  const bool pedido = EhPedido(protocolo, ADados);
  RegistrarNoTrafego(LinhaDeRecebidoNoModelo(ADados, protocolo, pedido ? 1 : 0, preco ? 1 : 0));
  if (preco) {
    EnviarQuadro(std::string(1, ACK), AceitarPreco(*preco));
    return;
  }
  if (!pedido) {
    ++FPedacosIgnorados;
    return;
  }
  ResponderAoPedido();
}

// An indicator set to stream sends on, asked or not, while monitoring runs;
// the timer paces it, so the loop stays free for the host and the commands.
// The port is written as it stands: reopening it for each frame would drop
// what the host sent meanwhile.
void TComportamento::EnviarContinuo() {
  if (ComunicacaoLiberada() || FModelo.Protocolo != TProtocolo::P03 || !FModelo.EnvioContinuo ||
      !MonitoracaoLigada())
    return;
  try {
    const std::string quadro = QuadroDaLeituraNoModelo(FLeitura);
    // With immediate replies, behind the replies still waiting for room.
    if (FRespostaImediata && FRespostaImediata->EnviarSeEscutando(quadro, false))
      return RegistrarNoTrafego(LinhaDoEnvio(FLeitura, "envio contínuo"));
    if (!FDevice->InstanceActive() || FDevice->Device() != DispositivoEscolhido())
      AtivarComunicacao();
    FDevice->SetDeadlockTimeout(TempoLimiteEnvio);
    FDevice->SendString(quadro);
    RegistrarNoTrafego(LinhaDoEnvio(FLeitura, "envio contínuo"));
  } catch (const std::exception& erro) {
    PararMonitoracaoComErro(erro.what());
  }
}

} // namespace Balanca
