// The behaviour both windows share, driven through a window of the test's
// own that records what it is asked, on a real pseudo-terminal and a real
// settings file. The Qt window's tests and the Win32 window's test under
// Wine cover the windows themselves.

#include "Bytes.h"
#include "Comportamento.h"
#include "Erros.h"
#include "ParVirtual.h"

#include <stdexcept>
#include "PastaDeTeste.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

// Every dialog the core asked to show, and how often it said to redraw.
class TJanelaDeTeste : public TFace {
public:
  std::vector<std::string> ErrosPadrao;
  std::vector<std::string> ErrosDoMonitor;
  int Redesenhos = 0;

  void EstadoMudou() override { ++Redesenhos; }
  void MostrarErroPadrao(const std::string& AMensagem) override { ErrosPadrao.push_back(AMensagem); }
  void MostrarErroDoMonitor(const std::string& AMensagem) override {
    ErrosDoMonitor.push_back(AMensagem);
  }
};

// Timers that only say whether they run: the test calls the tick itself.
class TEventosDeTeste : public TEventos {
public:
  class TTimerDeTeste : public TTemporizador {
  public:
    explicit TTimerDeTeste(bool& AAtivo) : FAtivo(AAtivo) {}
    void Iniciar() override { FAtivo = true; }
    void Parar() override { FAtivo = false; }
    bool Ativo() const override { return FAtivo; }

  private:
    bool& FAtivo;
  };

  bool Timer = false;

  std::unique_ptr<TTemporizador> CriarTemporizador(std::string_view, int, bool,
                                                   std::function<void()>) override {
    return std::make_unique<TTimerDeTeste>(Timer);
  }
  std::unique_ptr<TVigia> Vigiar(int, bool, std::function<void()>) override {
    throw std::logic_error("the tick's tests watch no descriptor");
  }
  void ProcessarPendentes() override {}
};

// A settings file whose COM1 leads to the test's pair and COM2 to a device
// that does not exist.
class Comportamento : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(GravarBytes(FIni, "; da equipe\n[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                                      FPar.CaminhoDoDispositivo() + "\nCOM2=" + FPasta.Caminho() +
                                      "/nenhuma\n"));
    FComportamento.FormCreate();
  }

  void Clicar(void (TComportamento::*AManipulador)()) {
    FComportamento.Executar([&] { (FComportamento.*AManipulador)(); });
  }

  void Monitorar() {
    FComportamento.Executar([&] { FComportamento.ckbMonitorarPortaClick(true); });
  }

  // The user chooses COMn (0: none).
  void EscolherPorta(int ANumero) {
    FComportamento.Executar([&] { FComportamento.cbxPortaComunicacaoChange(ANumero - 1); });
  }

  // A request from the host, and the tick that should answer it.
  std::string Pedir(std::string_view APedido) {
    if (!FPar.Escrever(std::string(APedido)))
      return "(the host could not write)";
    // The tick reads what has arrived; wait until the device end has it all.
    EsperarAte([&] { return FPar.BytesNaoLidosPeloDispositivo() >= int(APedido.size()); });
    FComportamento.LerSerial();
    return Hex(FPar.LerAte(7, std::chrono::milliseconds(300)));
  }

  TPastaTemporaria FPasta;
  const std::string FIni = FPasta.Caminho() + "/balanca.INI";
  TParBloqueante FPar{TLadoDoDispositivo::MantidoCru};
  TJanelaDeTeste FJanela;
  TEventosDeTeste FEventos;
  TComportamento FComportamento{FJanela, FEventos, FIni, TFormatoNumero{",", "."}};
};

TEST_F(Comportamento, BotoesEnviamOQuadroDaLeituraOuDoCodigo) {
  FComportamento.DefinirLeitura("7,318");
  Clicar(&TComportamento::btnPesoEnviarClick);
  EXPECT_EQ(Hex(FPar.LerAte(7)), Hex(Quadro("07318")));

  const std::pair<void (TComportamento::*)(), std::string> simulacoes[] = {
      {&TComportamento::btnSimularSobrepesoClick, "SSSSS"},
      {&TComportamento::btnSimularPesoInstavelClick, "IIIII"},
      {&TComportamento::btnSimularPesoNegativoClick, "NNNNN"},
  };
  for (const auto& [manipulador, codigo] : simulacoes) {
    Clicar(manipulador);
    EXPECT_EQ(Hex(FPar.LerAte(7)), Hex(Quadro(codigo)));
    EXPECT_EQ(FComportamento.Leitura(), codigo);
  }
  EXPECT_TRUE(FJanela.ErrosPadrao.empty());
}

TEST_F(Comportamento, OTickRespondeSoAoEnqSozinhoEContaOResto) {
  Monitorar();
  ASSERT_TRUE(FEventos.Timer);
  FComportamento.LerSerial(); // the first tick opens the port, dropping what came before
  FComportamento.DefinirLeitura("2,500");

  EXPECT_EQ(Pedir("\x05"), Hex(Quadro("02500")));
  EXPECT_EQ(Pedir("\x05\x05"), "");
  EXPECT_EQ(Pedir("abc"), "");
  EXPECT_EQ(FComportamento.PedidosRespondidos(), 1u);
  EXPECT_EQ(FComportamento.PedacosIgnorados(), 2u);
  EXPECT_TRUE(FComportamento.MonitoracaoLigada());
  EXPECT_TRUE(FJanela.ErrosDoMonitor.empty());
}

TEST_F(Comportamento, FalhaNoTickParaAMonitoracaoComODialogoDoMonitor) {
  EscolherPorta(2);
  Monitorar();
  FComportamento.LerSerial();

  ASSERT_EQ(FJanela.ErrosDoMonitor.size(), 1u);
  EXPECT_EQ(FJanela.ErrosDoMonitor[0], "Communication error 2: No such file or directory (" +
                                           FPasta.Caminho() + "/nenhuma)");
  EXPECT_EQ(TextoDoErroDoMonitor(FJanela.ErrosDoMonitor[0]),
            "Ocorreu o seguinte erro: \r\n" + FJanela.ErrosDoMonitor[0]);
  EXPECT_FALSE(FEventos.Timer);
  EXPECT_TRUE(FComportamento.MonitoracaoMarcada()); // the box stays ticked: unticking and ticking resumes
  EXPECT_FALSE(FComportamento.MonitoracaoLigada());
  EXPECT_EQ(FComportamento.UltimoErro(), FJanela.ErrosDoMonitor[0]);
  EXPECT_TRUE(FJanela.ErrosPadrao.empty());
}

TEST_F(Comportamento, MonitorarSemPortaRecusaEDesmarca) {
  EscolherPorta(0);
  Monitorar();
  ASSERT_EQ(FJanela.ErrosPadrao.size(), 1u);
  EXPECT_EQ(TextoDoErroPadrao(FJanela.ErrosPadrao[0]),
            "Antes de ativar a monitoração informe a porta de comunicação.");
  EXPECT_FALSE(FComportamento.MonitoracaoMarcada());
  EXPECT_FALSE(FEventos.Timer);
}

TEST_F(Comportamento, SimulacaoQueNaoSaiMantemALeitura) {
  EscolherPorta(2);
  Clicar(&TComportamento::btnSimularSobrepesoClick);
  ASSERT_EQ(FJanela.ErrosPadrao.size(), 1u);
  EXPECT_EQ(FComportamento.Leitura(), "1,000");
}

TEST_F(Comportamento, FormCloseGravaAPortaUmaVezENadaMaisUsaAPorta) {
  EscolherPorta(2);
  FComportamento.FormClose();
  const std::string gravado = LerBytes(FIni);
  EXPECT_NE(gravado.find("; da equipe\n[CONFIG]\nPortaComunicacao=COM2\n[PORTAS]\n"),
            std::string::npos)
      << gravado;

  EscolherPorta(3);
  FComportamento.FormClose();
  EXPECT_EQ(LerBytes(FIni), gravado);

  Monitorar();
  FComportamento.LerSerial();
  EXPECT_FALSE(FEventos.Timer);
  Clicar(&TComportamento::btnPesoEnviarClick);
  ASSERT_EQ(FJanela.ErrosPadrao.size(), 1u);
  EXPECT_EQ(FJanela.ErrosPadrao[0],
            "A porta de comunicação já foi liberada: a balança está encerrando");
}

TEST_F(Comportamento, FormCloseQueNaoGravaMostraOErroELiberaAPortaAssimMesmo) {
  Clicar(&TComportamento::btnPesoEnviarClick);
  ASSERT_EQ(Hex(FPar.LerAte(7)), Hex(Quadro("01000")));
  ASSERT_EQ(::unlink(FIni.c_str()), 0);
  ASSERT_EQ(::mkdir(FIni.c_str(), 0700), 0);

  FComportamento.FormClose();
  EXPECT_EQ(FJanela.ErrosPadrao.size(), 1u);
  EXPECT_EQ(FComportamento.Device(), nullptr);
  // The port is free: another device can take it at once.
  TBlockSerial outro;
  outro.Connect(FPar.CaminhoDoDispositivo());
  EXPECT_TRUE(outro.InstanceActive()) << outro.LastErrorDesc();
}

TEST_F(Comportamento, FecharSemDialogoSoRegistraAFalha) {
  ASSERT_EQ(::unlink(FIni.c_str()), 0);
  ASSERT_EQ(::mkdir(FIni.c_str(), 0700), 0);
  FComportamento.FormCloseSemDialogo();
  EXPECT_TRUE(FJanela.ErrosPadrao.empty());
  EXPECT_FALSE(FComportamento.UltimoErro().empty());
  EXPECT_TRUE(FComportamento.ComunicacaoLiberada());
}

} // namespace

// Several scales run side by side; the caption tells them apart by name.
TEST(TituloDaJanela, ONomeVemDepoisDaLegenda) {
  EXPECT_EQ(TituloDaJanela(), "Tarvessa (Filizola / Toledo)");
  EXPECT_EQ(TituloDaJanela("caixa1"), "Tarvessa (Filizola / Toledo) - caixa1");
}
