#include "SemJanela.h"

#include "Comandos.h"
#include "Comportamento.h"
#include "EventosPoll.h"
#include "FimComCenario.h"
#include "Registro.h"
#include "ServidorDeControle.h"
#include "Sinais.h"

#include <optional>

namespace Balanca {

namespace {

// Nothing to draw, and every error is already in the traffic log, where a
// script looks: the core's state is all there is.
class TFaceSemJanela : public TFace {
public:
  void EstadoMudou() override {}
  void MostrarErroPadrao(const std::string&) override {}
  void MostrarErroDoMonitor(const std::string&) override {}
  bool MostraErros() const override { return false; }
};

} // namespace

int ExecutarSemJanela(const TOpcoes& AOpcoes, TPartida& APartida) {
  TEventosPoll eventos;
  TFaceSemJanela face;
  // No one sees the reading here: a script and a host read it, and get the
  // same bytes under every locale.
  TComportamento comportamento(face, eventos, APartida.ArquivoIni, FormatoBrasileiro());
  comportamento.FormCreate();
  comportamento.UsarOpcoesDoModelo(AOpcoes.Protocolo, AOpcoes.Linha);
  if (AOpcoes.RespostaImediata)
    comportamento.UsarRespostaImediata();
  Controle::TComandosDeControle comandos(comportamento);
  std::optional<Controle::TServidorDeControle> servidor;
  if (APartida.Escuta)
    servidor.emplace(comportamento, comandos, eventos, APartida.Escuta->TomarSoquete());
  const auto fechar = [&] {
    comportamento.FormCloseSemDialogo();
    eventos.Sair(SaidaNormal);
  };
  const auto sinais = FecharAoReceberSinal(eventos, fechar);
  std::optional<Controle::TFimComCenario> fimComCenario;
  if (AOpcoes.TerminarComCenario)
    fimComCenario.emplace(comportamento, comandos, eventos, fechar);
  if (!APartida.ArquivoDoCenario.empty())
    comandos.TocarQuandoPronta(APartida.ArquivoDoCenario, std::move(APartida.Cenario));
  RegistrarNoTrafego("sem janela: monitoração ligada, comandos por balanca-controle");
  comportamento.Executar([&] { comportamento.ckbMonitorarPortaClick(true); });
  const int saida = eventos.Executar();
  RegistrarNoTrafego("fim");
  return saida;
}

} // namespace Balanca
