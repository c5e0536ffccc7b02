// The tool as a user meets it: the built program copied into a folder of its
// own, a real window on a virtual display, clicks at the controls' places,
// and the bytes a host reads at the other end of the line.

#include "Bytes.h"
#include "ParVirtual.h"
#include "PastaDeTeste.h"
#include "Processo.h"
#include "TelaVirtual.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/wait.h>

using namespace Balanca::Testes;
using namespace TestesJanelaReal;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char* const LegendaDaJanela = R"(^Tarvessa \(Filizola / Toledo\)$)";

// A control's place: its group box in the window, then the control inside
// the box, as the window lays them out.
struct TControle {
  int GrupoX, GrupoY, X, Y, Largura, Altura;
  int CentroX() const { return GrupoX + X + Largura / 2; }
  int CentroY() const { return GrupoY + Y + Altura / 2; }
};

constexpr TControle ckbMonitorarPorta{8, 217, 153, 43, 17, 17}; // the box, not its caption
constexpr TControle btnPesoGerar{8, 301, 159, 37, 138, 25};
constexpr TControle btnPesoEnviar{8, 301, 303, 37, 138, 25};
constexpr TControle btnSimularSobrepeso{8, 386, 12, 26, 141, 25};

class TJanelaReal : public ::testing::Test {
protected:
  void SetUp() override {
    if (!ProgramaExiste("Xvfb") || !ProgramaExiste("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool is missing (the set-up in scripts/dependencias.sh installs them)";
    // The folder's name has a space and a letter outside ASCII, as users' do.
    FPastaPropria = std::make_unique<TPastaTemporaria>("janela real ç");
    FPasta = FPastaPropria->Caminho();
    FExecutavel = FPasta / "balanca-virtual";
    fs::copy_file(BALANCA_VIRTUAL_EXECUTAVEL, FExecutavel);
    FArquivoIni = FPasta / "balanca-virtual.INI";
    FLinhaPortas = "COM1=" + FHost.CaminhoDoDispositivo();
    std::ofstream(FArquivoIni) << FComentario << "\n"
                               << FConfig << "[PORTAS]\n" << FLinhaPortas << "\n";
    fs::create_directory(FPasta / "runtime");
    fs::permissions(FPasta / "runtime", fs::perms::owner_all);
    FTela = std::make_unique<TTelaVirtual>();
    FErros = FPasta / "erros.txt";
    // The shell gives way to the tool itself, with its standard error kept.
    FFerramenta = std::make_unique<TProcesso>(
        std::vector<std::string>{"/bin/sh", "-c", R"(exec "$0" 2>"$1")", FExecutavel.string(),
                                 FErros.string()},
        std::vector<std::string>{"DISPLAY=" + FTela->Nome(), "LC_ALL=pt_BR.UTF-8",
                                 "QT_QPA_PLATFORM=xcb",
                                 "XDG_RUNTIME_DIR=" + (FSemPastaDeExecucao ? "" : (FPasta / "runtime").string())});
    FJanela = FTela->EsperarJanela(LegendaDaJanela);
    ASSERT_FALSE(FJanela.empty()) << "no window captioned " << LegendaDaJanela << " appeared";
  }

  void TearDown() override {
    FFerramenta.reset();
    FTela.reset();
    FPastaPropria.reset();
  }

  void Clicar(const TControle& AControle) const {
    ASSERT_TRUE(FTela->Clicar(FJanela, AControle.CentroX(), AControle.CentroY()));
  }

  // Everything up to the end of a frame, or what came in the limit.
  std::string LerQuadro() {
    return FHost.LerAte([](const std::string& ALido) { return ALido.find('\x03') != std::string::npos; });
  }

  std::string Pedir() {
    EXPECT_TRUE(FHost.Escrever("\x05"));
    return LerQuadro();
  }

    // The tool's exit status after ASinal; -1 when it did not exit by itself.
  int EncerrarCom(int ASinal) {
    FFerramenta->Sinalizar(ASinal);
    const std::optional<int> estado = FFerramenta->EsperarFim(20s);
    return estado && WIFEXITED(*estado) ? WEXITSTATUS(*estado) : -1;
  }

  const std::string FComentario = "; the user's own line";
  // The device end is kept, so the line stays up while the tool closes and
  // reopens its end before each reply.
  TParBloqueante FHost{TLadoDoDispositivo::Mantido};
  std::unique_ptr<TPastaTemporaria> FPastaPropria;
  fs::path FPasta, FExecutavel, FArquivoIni, FErros;
  std::string FConfig; // lines written before [PORTAS], set before SetUp
  bool FSemPastaDeExecucao = false;
  std::string FLinhaPortas, FJanela;
  std::unique_ptr<TTelaVirtual> FTela;
  std::unique_ptr<TProcesso> FFerramenta;
};

TEST_F(TJanelaReal, TemOTamanhoFixoDaJanelaDoBalcao) {
  const TTamanho tamanho = FTela->Tamanho(FJanela);
  EXPECT_EQ(tamanho.Largura, 801);
  EXPECT_EQ(tamanho.Altura, 477);
}

TEST_F(TJanelaReal, BotoesEMonitoracaoMandamOsQuadrosAoHost) {
  Clicar(btnPesoEnviar);
  EXPECT_EQ(Hex(LerQuadro()), "02 30 31 30 30 30 03");
  // A byte sent to a closed port is lost: ask only once the tool holds it.
  ASSERT_TRUE(EsperarAte([this] { return FHost.LinhaConfigurada(); }));

  Clicar(btnSimularSobrepeso);
  EXPECT_EQ(Hex(LerQuadro()), "02 53 53 53 53 53 03");

  Clicar(ckbMonitorarPorta);
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(Hex(Pedir()), "02 53 53 53 53 53 03");
  const auto demora =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio);
  EXPECT_LE(demora.count(), 1500) << "a request waits for one tick of 500 ms at most";

  // The click and the next tick race: ask until the new reading shows.
  Clicar(btnPesoGerar);
  std::string quadro;
  EXPECT_TRUE(EsperarAte([&] { return (quadro = Pedir()) != Quadro("SSSSS"); }, 20s));
  ASSERT_EQ(quadro.size(), 7u) << Hex(quadro);
  const std::string payload = quadro.substr(1, 5);
  EXPECT_EQ(payload.find_first_not_of("0123456789"), std::string::npos) << payload;
  EXPECT_LE(std::stoi(payload), 10000);
  EXPECT_EQ(quadro.front(), '\x02');
  EXPECT_EQ(quadro.back(), '\x03');

  EXPECT_TRUE(FTela->Fotografar(FJanela, BALANCA_PASTA_FOTO "/janela.png"));
  EXPECT_EQ(EncerrarCom(SIGTERM), 0);
}

class TJanelaRealFechada : public TJanelaReal, public ::testing::WithParamInterface<int> {};

TEST_P(TJanelaRealFechada, SinalFechaAJanelaEGuardaAPorta) {
  ASSERT_EQ(EncerrarCom(GetParam()), 0);
  const std::string conteudo = LerBytes(FArquivoIni.string());
  EXPECT_NE(conteudo.find("PortaComunicacao=COM1\n"), std::string::npos) << conteudo;
  EXPECT_NE(conteudo.find("[PORTAS]\n" + FLinhaPortas + "\n"), std::string::npos) << conteudo;
  EXPECT_EQ(conteudo.rfind(FComentario + "\n", 0), 0u) << conteudo;
}

// Headless, nobody can answer a dialog: a close asked by a signal must end
// the program whatever the save did and whatever dialog is open.
TEST_F(TJanelaReal, SinalEncerraMesmoComAGravacaoFalhando) {
  fs::remove(FArquivoIni);
  fs::create_directory(FArquivoIni);
  ASSERT_EQ(EncerrarCom(SIGTERM), 0);
  EXPECT_NE(LerBytes(FErros.string()).find(FArquivoIni.string()), std::string::npos) << LerBytes(FErros.string());
}

TEST_F(TJanelaReal, SinalEncerraComUmDialogoAberto) {
  std::ofstream(FArquivoIni) << "[PORTAS]\nCOM1=" << (FPasta / "nao-existe").string() << "\n";
  Clicar(btnPesoEnviar);
  ASSERT_FALSE(FTela->EsperarJanela("^Balança virtual$").empty()) << "the error box did not show";
  ASSERT_EQ(EncerrarCom(SIGTERM), 0);
  EXPECT_NE(LerBytes(FArquivoIni.string()).find("PortaComunicacao=COM1\n"), std::string::npos);
}

class TJanelaRealComPortaForaDaLista : public TJanelaReal {
protected:
  TJanelaRealComPortaForaDaLista() {
    FConfig = "[CONFIG]\nPortaComunicacao=USB0\n";
    FSemPastaDeExecucao = true;
  }
};

// Standard error carries what the user must act on, and nothing else.
TEST_F(TJanelaRealComPortaForaDaLista, AvisaQueAPortaNaoEstaNaLista) {
  ASSERT_EQ(EncerrarCom(SIGTERM), 0);
  const std::string erros = LerBytes(FErros.string());
  EXPECT_EQ(erros.find("XDG_RUNTIME_DIR"), std::string::npos) << erros;
  EXPECT_NE(erros.find("\"USB0\""), std::string::npos) << erros;
  EXPECT_NE(erros.find("[PORTAS]"), std::string::npos) << erros;
}

INSTANTIATE_TEST_SUITE_P(Sinais, TJanelaRealFechada, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& AInfo) { return AInfo.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

} // namespace
