// Each scale model as a host meets it: the real tool with no window, the
// protocol chosen as a user chooses it, the host's end of a pseudo-terminal
// and the host libraries' way of reading the frames (LeitoresDeHost.h).

#include "BalancaEmExecucao.h"
#include "LeitoresAcbrP03.h"
#include "LeitoresDeHost.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::EsperarAte;
using Balanca::Testes::LerComoAcbr;
using Balanca::Testes::LerQuadroPrixA;
using Balanca::Testes::TLidoPeloHost;
using Balanca::Testes::TModeloAcbr;
using Balanca::Testes::TParBloqueante;

namespace {

constexpr char ENQ = 0x05;

// ACBr's Toledo reader (LeitoresAcbrP03.h), its codes in the words of the
// other readers.
TLidoPeloHost LerComoOAcbrToledo(std::string_view AQuadro) {
  using Balanca::Testes::TLeitorAcbrDeP03;
  const double lido = TLeitorAcbrDeP03(Balanca::Testes::TLeitorAcbrP03::Toledo).Ler(AQuadro);
  if (lido == -1)
    return {"instavel"};
  if (lido == -2)
    return {"negativo"};
  if (lido == -10)
    return {"sobrepeso"};
  if (lido == Balanca::Testes::AcbrSemResposta)
    return {"ilegivel"};
  return {"peso", lido};
}

struct TModeloNaLinha {
  std::string Nome;
  char Pedido;         // the byte the host asks with
  double Resolucao;    // kg the frame can tell apart
  std::size_t Tamanho; // a frame's length, 0 when it ends at ETX or CR
  TLidoPeloHost (*Ler)(std::string_view);
  bool AtendeOsDois = false; // "W" asks it too, as ENQ does
};

const TModeloNaLinha Modelos[] = {
    {"padrao", ENQ, 0.001, 0, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); }},
    {"p05", ENQ, 0.001, 0, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); },
     true},
    {"magellan", 'W', 0.001, 0, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Magellan, q); }},
    {"digitron", ENQ, 0.01, 0, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Digitron, q); }},
    {"quilos", ENQ, 0.01, 0, [](std::string_view q) { return LerComoAcbr(TModeloAcbr::Toledo, q); }},
    {"prix-a", ENQ, 0.001, 23, [](std::string_view q) { return LerQuadroPrixA(q); }, true},
    {"p03", ENQ, 0.001, 17, [](std::string_view q) { return LerComoOAcbrToledo(q); }},
};

// The tool started with --sem-janela and AOpcoes on a pair whose host's end
// the test holds, [CONFIG] holding AConfig besides the port.
class TBalancaDoModelo {
public:
  TBalancaDoModelo(const std::string& APasta, const std::string& AConfig,
                   std::vector<std::string> AOpcoes)
      : FPasta(APasta) {
    FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(FIni, "[CONFIG]\nPortaComunicacao=COM1\n" + AConfig + "[PORTAS]\nCOM1=" +
                          FHost.CaminhoDoDispositivo() + "\n");
    AOpcoes.insert(AOpcoes.begin(), {"--sem-janela", "--ini", FIni});
    FBalanca = std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, FIni,
                                                    std::move(AOpcoes));
    if (!FBalanca->EsperarNoRegistro("porta aberta: COM1"))
      throw std::runtime_error("the port never opened; log:\n" + FBalanca->Registro());
  }

  TPastaDeTeste FPasta;
  TParBloqueante FHost{Balanca::Testes::TLadoDoDispositivo::Mantido};
  std::string FIni;
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

// The case's name in the test's description, not its bytes.
void PrintTo(const TModeloNaLinha& AModelo, std::ostream* ASaida) {
  *ASaida << AModelo.Nome;
}

std::string Hex(std::string_view ABytes) {
  static const char* const Digitos = "0123456789abcdef";
  std::string texto;
  for (const char byte : ABytes) {
    const auto valor = static_cast<unsigned char>(byte);
    texto += {Digitos[valor >> 4], Digitos[valor & 15], ' '};
  }
  return texto;
}

class ProtocoloNaLinha
    : public ::testing::TestWithParam<std::tuple<TModeloNaLinha, bool>> {
protected:
  const TModeloNaLinha& Modelo() const { return std::get<0>(GetParam()); }
  bool Imediata() const { return std::get<1>(GetParam()); }

  std::vector<std::string> Opcoes() const {
    std::vector<std::string> opcoes{"--protocolo", Modelo().Nome};
    if (Imediata())
      opcoes.push_back("--resposta-imediata");
    return opcoes;
  }

  // Where the first frame in ABytes ends, npos while it is not whole.
  std::size_t FimDoQuadro(const std::string& ABytes) const {
    if (Modelo().Tamanho)
      return ABytes.size() >= Modelo().Tamanho ? Modelo().Tamanho : std::string::npos;
    const std::size_t fim = ABytes.find_first_of("\x03\x0D");
    return fim == std::string::npos ? fim : fim + 1;
  }

  // One whole frame as the host reads it; what came after it waits for the
  // next call.
  std::string LerQuadro() {
    if (FimDoQuadro(FResto) == std::string::npos)
      FResto += F.FHost.LerAte([this](const std::string& ALido) {
        return FimDoQuadro(FResto + ALido) != std::string::npos;
      });
    const std::size_t fim = std::min(FimDoQuadro(FResto), FResto.size());
    const std::string quadro = FResto.substr(0, fim);
    FResto.erase(0, fim);
    return quadro;
  }

  std::string Pedir() {
    EXPECT_TRUE(F.FHost.Escrever(std::string(1, Modelo().Pedido)));
    return LerQuadro();
  }

  // The host reads nothing more within a short while.
  void NadaMais(const std::string& AOnde) {
    EXPECT_EQ(Hex(FResto + F.FHost.LerAte(std::size_t{1}, 300ms)), "") << AOnde;
  }

  void EsperarIgnorados(int AQuantos) {
    EXPECT_TRUE(EsperarAte([&] {
      return F.FBalanca->Estado("pedacos_ignorados") == std::to_string(AQuantos);
    })) << F.FBalanca->Registro();
  }

  TBalancaDoModelo F{"protocolo-" + Modelo().Nome, "", Opcoes()};
  std::string FResto;
};

TEST_P(ProtocoloNaLinha, OHostLeOPesoEOEstadoNoProtocoloEscolhido) {
  const TModeloNaLinha& modelo = Modelo();
  EXPECT_EQ(F.FBalanca->Estado("protocolo"), modelo.Nome);
  EXPECT_TRUE(F.FBalanca->EsperarNoRegistro("protocolo: " + modelo.Nome)) << F.FBalanca->Registro();

  const std::pair<const char*, double> pesos[] = {
      {"0,045", 0.045}, {"1,000", 1.0}, {"7,318", 7.318}, {"12,345", 12.345}};
  for (const auto& [texto, quilos] : pesos) {
    ASSERT_EQ(F.FBalanca->Controlar({"peso", texto}).Status, 0);
    const std::string quadro = Pedir();
    const TLidoPeloHost lido = modelo.Ler(quadro);
    EXPECT_EQ(lido.Estado, "peso") << texto << ": " << Hex(quadro);
    EXPECT_NEAR(lido.Quilos, quilos, modelo.Resolucao) << texto << ": " << Hex(quadro);
    EXPECT_LE(lido.Quilos, quilos + 1e-9) << texto << ": " << Hex(quadro);
  }

  for (const std::string estado : {"instavel", "negativo", "sobrepeso"}) {
    const std::string& comando = estado;
    // The simulation sends its frame at once, as its button does, and the
    // next request gets the same.
    ASSERT_EQ(F.FBalanca->Controlar({comando}).Status, 0);
    const std::string simulado = LerQuadro();
    EXPECT_EQ(modelo.Ler(simulado).Estado, estado) << comando << ": " << Hex(simulado);
    const std::string pedido = Pedir();
    EXPECT_EQ(Hex(pedido), Hex(simulado)) << comando;
  }
  NadaMais("after the statuses");
}

TEST_P(ProtocoloNaLinha, SoOBytePedidoDoModeloPedeOPeso) {
  const TModeloNaLinha& modelo = Modelo();
  ASSERT_EQ(F.FBalanca->Controlar({"peso", "1,000"}).Status, 0);
  const std::string quadro = Pedir();
  ASSERT_EQ(modelo.Ler(quadro).Estado, "peso") << Hex(quadro);

  // The other family's request byte asks this model for nothing, or for
  // the same frame where the model answers both.
  const char outro = modelo.Pedido == ENQ ? 'W' : ENQ;
  ASSERT_TRUE(F.FHost.Escrever(std::string(1, outro)));
  const int ignorados = modelo.AtendeOsDois ? 0 : 1;
  if (modelo.AtendeOsDois)
    EXPECT_EQ(Hex(LerQuadro()), Hex(quadro));
  else
    EsperarIgnorados(ignorados);
  NadaMais("after the other request byte");

  // Two requests in one chunk: the tick answers a lone request only, the
  // immediate monitor answers each one.
  ASSERT_TRUE(F.FHost.Escrever(std::string(2, modelo.Pedido)));
  if (Imediata()) {
    EXPECT_EQ(Hex(LerQuadro()), Hex(quadro));
    EXPECT_EQ(Hex(LerQuadro()), Hex(quadro));
  } else {
    EsperarIgnorados(ignorados + 1);
  }
  NadaMais("after the doubled request");
  EXPECT_EQ(Hex(Pedir()), Hex(quadro));
  NadaMais("after the lone request");
  const int respondidos = (Imediata() ? 4 : 2) + (modelo.AtendeOsDois ? 1 : 0);
  EXPECT_EQ(F.FBalanca->Estado("pedidos_respondidos"), std::to_string(respondidos));
}

TEST_P(ProtocoloNaLinha, PassoPorPedidoVaiNaRespostaDoProprioPedido) {
  // Each weight is set by the request that reads it, so the host reads the
  // same bytes whatever the tick's phase or the machine's speed (a settling
  // of a minute reads unstable to request 4, and sends no frame of its own
  // as "instavel" would). Request 2
  // is swallowed by its own step's fault and counts all the same: were it
  // not counted, request 3 would read 2,220.
  const TModeloNaLinha& modelo = Modelo();
  const std::string cenario = (F.FPasta.Caminho() / "pedidos.txt").string();
  GravarBytes(cenario, "# steps by request, one by time\n"
                       "p1 peso 1,110\n"
                       "p2 peso 2,220\n"
                       "p2 falha silencio 1\n"
                       "p3 peso 3,330\n"
                       "60000 peso 9\n"
                       "p4 estabilizar 4,440 60000\n"
                       "p5 peso 5,550\n");
  ASSERT_EQ(F.FBalanca->Controlar({"cenario", cenario}).Status, 0);
  EXPECT_EQ(F.FBalanca->Estado("cenario"), cenario + " passo 0 de 7");
  const auto lerPeso = [&](const std::string& AOnde) {
    const std::string quadro = LerQuadro();
    const TLidoPeloHost lido = modelo.Ler(quadro);
    EXPECT_EQ(lido.Estado, "peso") << AOnde << ": " << Hex(quadro);
    return lido.Quilos;
  };
  const auto lerEstado = [&](const std::string& AOnde) {
    const std::string quadro = LerQuadro();
    return modelo.Ler(quadro).Estado + " " + AOnde + ": " + Hex(quadro);
  };

  ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
  EXPECT_NEAR(lerPeso("request 1"), 1.11, modelo.Resolucao);
  EXPECT_EQ(F.FBalanca->Estado("cenario"), cenario + " passo 1 de 7");
  ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
  ASSERT_TRUE(F.FBalanca->EsperarNoRegistro("sem resposta | falha: silencio"))
      << F.FBalanca->Registro();
  NadaMais("request 2, swallowed");
  ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
  EXPECT_NEAR(lerPeso("request 3"), 3.33, modelo.Resolucao);
  if (Imediata()) {
    // A burst: each request in it is answered, and each counts.
    ASSERT_TRUE(F.FHost.Escrever(std::string(2, modelo.Pedido)));
  } else {
    // The tick answers a lone request only: a doubled one is no request,
    // and does not count.
    ASSERT_TRUE(F.FHost.Escrever(std::string(2, modelo.Pedido)));
    EsperarIgnorados(1);
    NadaMais("the doubled chunk");
    ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
    const std::string quarto = lerEstado("request 4");
    EXPECT_TRUE(quarto.starts_with("instavel ")) << quarto;
    ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
  }
  if (Imediata()) {
    const std::string quarto = lerEstado("request 4");
    EXPECT_TRUE(quarto.starts_with("instavel ")) << quarto;
  }
  EXPECT_NEAR(lerPeso("request 5"), 5.55, modelo.Resolucao);
  // Every request step has run; the timed one is still a minute away.
  EXPECT_EQ(F.FBalanca->Estado("cenario"), cenario + " passo 6 de 7");
  ASSERT_TRUE(F.FHost.Escrever(std::string(1, modelo.Pedido)));
  EXPECT_NEAR(lerPeso("request 6"), 5.55, modelo.Resolucao);
  NadaMais("after the scenario's requests");
}

std::string NomeDoCaso(const ::testing::TestParamInfo<ProtocoloNaLinha::ParamType>& AInfo) {
  std::string nome = std::get<0>(AInfo.param).Nome;
  std::erase(nome, '-');
  return nome + (std::get<1>(AInfo.param) ? "_imediata" : "_tique");
}

INSTANTIATE_TEST_SUITE_P(Modelos, ProtocoloNaLinha,
                         ::testing::Combine(::testing::ValuesIn(Modelos), ::testing::Bool()),
                         NomeDoCaso);

// --- The price per kg ------------------------------------------------------

const std::string EscritaDe1234 = "\x02"
                                  "001234\x03";

class PrecoNaLinha : public ::testing::TestWithParam<bool> {
protected:
  static std::vector<std::string> Opcoes() {
    std::vector<std::string> opcoes{"--protocolo", "prix-a"};
    if (GetParam())
      opcoes.push_back("--resposta-imediata");
    return opcoes;
  }

  TLidoPeloHost PedirPrixA() {
    EXPECT_TRUE(F.FHost.Escrever(std::string(1, ENQ)));
    const std::string quadro = F.FHost.LerAte(std::size_t{23});
    const TLidoPeloHost lido = LerQuadroPrixA(quadro);
    EXPECT_EQ(lido.Estado, "peso") << Hex(quadro);
    return lido;
  }

  TBalancaDoModelo F{"preco", "", Opcoes()};
};

TEST_P(PrecoNaLinha, AEscritaDoHostGanhaUmAckEOTotalSegueOPeso) {
  ASSERT_EQ(F.FBalanca->Controlar({"peso", "2,500"}).Status, 0);
  ASSERT_TRUE(F.FHost.Escrever(EscritaDe1234));
  EXPECT_EQ(Hex(F.FHost.LerAte(std::size_t{1})), "06 ");
  EXPECT_EQ(Hex(F.FHost.LerAte(std::size_t{1}, 300ms)), "");
  EXPECT_EQ(F.FBalanca->Estado("preco"), "12,34");
  EXPECT_EQ(F.FBalanca->Estado("total"), "30,85");
  TLidoPeloHost lido = PedirPrixA();
  EXPECT_DOUBLE_EQ(lido.PrecoPorKg, 12.34);
  EXPECT_DOUBLE_EQ(lido.Total, 30.85);
  EXPECT_TRUE(F.FBalanca->EsperarNoRegistro("enviado 06 | ACK: preço R$ 12,34/kg"))
      << F.FBalanca->Registro();

  // The total follows a new weight.
  ASSERT_EQ(F.FBalanca->Controlar({"peso", "1,000"}).Status, 0);
  lido = PedirPrixA();
  EXPECT_DOUBLE_EQ(lido.Quilos, 1.0);
  EXPECT_DOUBLE_EQ(lido.Total, 12.34);

  // The command sets it too.
  const auto preco = F.FBalanca->Controlar({"preco", "5,00"});
  ASSERT_EQ(preco.Status, 0) << preco.Erros;
  EXPECT_EQ(preco.Saida, "preco=5,00\n");
  EXPECT_EQ(F.FBalanca->Estado("total"), "5,00");
  EXPECT_DOUBLE_EQ(PedirPrixA().PrecoPorKg, 5.0);

  // A host that writes the price and asks at once, in one chunk: the
  // immediate monitor answers both in order.
  if (GetParam()) {
    ASSERT_TRUE(F.FHost.Escrever(EscritaDe1234 + std::string(1, ENQ)));
    EXPECT_EQ(Hex(F.FHost.LerAte(std::size_t{1})), "06 ");
    const TLidoPeloHost seguido = LerQuadroPrixA(F.FHost.LerAte(std::size_t{23}));
    EXPECT_DOUBLE_EQ(seguido.PrecoPorKg, 12.34);
    EXPECT_DOUBLE_EQ(seguido.Total, 12.34);
  }
}

// A model with no price field takes no price write: the plain scale keeps
// today's silence, and its frame does not change.
TEST_P(PrecoNaLinha, SemCampoDePrecoAEscritaEhIgnorada) {
  ASSERT_EQ(F.FBalanca->Controlar({"protocolo", "p05"}).Status, 0);
  EXPECT_EQ(F.FBalanca->Estado("protocolo"), "p05");
  ASSERT_TRUE(F.FHost.Escrever(EscritaDe1234));
  EXPECT_TRUE(EsperarAte([&] { return F.FBalanca->Estado("pedacos_ignorados") == "1"; }))
      << F.FBalanca->Registro();
  EXPECT_EQ(Hex(F.FHost.LerAte(std::size_t{1}, 300ms)), "");
  EXPECT_EQ(F.FBalanca->Estado("preco"), "0,00");
  ASSERT_EQ(F.FBalanca->Controlar({"preco", "9,99"}).Status, 0);
  ASSERT_TRUE(F.FHost.Escrever(std::string(1, ENQ)));
  EXPECT_EQ(Hex(F.FHost.LerAte(std::size_t{7})), Hex("\x02"
                                                     "01000\x0D"));
}

INSTANTIATE_TEST_SUITE_P(Modos, PrecoNaLinha, ::testing::Bool(),
                         [](const auto& AInfo) { return AInfo.param ? "imediata" : "tique"; });

// --- Choosing, refusing, and the settings of a real scale -----------------

TEST(EscolhaDoProtocolo, NomeOuLinhaDesconhecidosSaoRecusadosComOQueSeAceita) {
  TPastaDeTeste pasta("protocolo-recusado");
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  const struct {
    std::vector<std::string> Opcoes;
    std::string Mensagem;
  } casos[] = {
      {{"--protocolo", "toledo"}, "padrao, p05, magellan, digitron, quilos, prix-a, p03"},
      {{"--linha", "9600,9,N,1"}, "linha inválida: \"9600,9,N,1\""},
      {{"--linha=9600,8,X,1"}, "paridade N, E ou O"},
      {{"--linha", "9600,8,N"}, "linha inválida"},
      {{"--linha", "9601,8,N,1"}, "linha inválida"},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> comando{BALANCA_VIRTUAL_EXECUTAVEL, "--sem-janela", "--ini", ini};
    comando.insert(comando.end(), caso.Opcoes.begin(), caso.Opcoes.end());
    const auto resultado = Balanca::Testes::Executar(comando);
    EXPECT_EQ(resultado.Status, 2) << caso.Opcoes.back();
    EXPECT_NE(resultado.Erros.find(caso.Mensagem), std::string::npos)
        << caso.Opcoes.back() << ": " << resultado.Erros;
  }
}

TEST(EscolhaDoProtocolo, OComandoRecusaONomeDesconhecidoEMantemOProtocolo) {
  TBalancaDoModelo f("protocolo-comando", "Protocolo=magellan\n", {});
  EXPECT_EQ(f.FBalanca->Estado("protocolo"), "magellan");
  const auto recusa = f.FBalanca->Controlar({"protocolo", "toledo"});
  EXPECT_NE(recusa.Status, 0);
  EXPECT_NE(recusa.Erros.find("use um de: padrao, p05, magellan"), std::string::npos)
      << recusa.Erros;
  EXPECT_EQ(f.FBalanca->Estado("protocolo"), "magellan");
  const auto aceito = f.FBalanca->Controlar({"protocolo", "digitron"});
  EXPECT_EQ(aceito.Saida, "protocolo=digitron\n") << aceito.Erros;
  ASSERT_TRUE(f.FHost.Escrever(std::string(1, ENQ)));
  EXPECT_EQ(Hex(f.FHost.LerAte(std::size_t{7})), Hex("\x02"
                                                     "00100\x03"));
}

// A pseudo-terminal keeps eight data bits and no parity whatever is asked
// (the kernel's pty driver clears them), so the host sees the speed and the
// stop bits; the state report tells the whole line.
TEST(EscolhaDoProtocolo, ALinhaDaOpcaoEDoIniChegaAoHost) {
  const struct {
    std::string Config;
    std::vector<std::string> Opcoes;
    speed_t Velocidade;
    bool DoisStops;
    std::string Texto;
  } casos[] = {
      {"", {}, B9600, false, "9600,8,N,1"},
      {"Linha=4800,7,E,1\n", {}, B4800, false, "4800,7,E,1"},
      {"Linha=4800,7,E,1\n", {"--linha", "2400,8,O,2"}, B2400, true, "2400,8,O,2"},
  };
  for (const auto& caso : casos) {
    TBalancaDoModelo f("linha", caso.Config, caso.Opcoes);
    EXPECT_EQ(f.FBalanca->Estado("linha"), caso.Texto);
    const termios linha = f.FHost.LinhaVistaPeloHost();
    EXPECT_EQ(cfgetospeed(&linha), caso.Velocidade) << caso.Texto;
    EXPECT_EQ((linha.c_cflag & CSTOPB) != 0, caso.DoisStops) << caso.Texto;
  }
}

} // namespace
