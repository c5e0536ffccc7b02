// The p03 family as ACBr's four readers meet it: the real tool with no
// window on a pseudo-terminal, ModeloP03 set (or left at its default) as a
// user sets it, and the host's own read cycle (LeitoresAcbrP03.h): empty
// the input (all but 2090), write ENQ, sleep 200 ms, one read of whatever
// is waiting, or of the first bytes when nothing is yet.

#include "BalancaEmExecucao.h"
#include "LeitoresAcbrP03.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <ostream>
#include <thread>
#include <tuple>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::LeiturasP03;
using Balanca::Testes::TLeitorAcbrDeP03;
using Balanca::Testes::TLeitorAcbrP03;
using Balanca::Testes::TLeituraEsperada;
using Balanca::Testes::TParBloqueante;
using Balanca::Testes::TPesoDoAcbr;

namespace {

std::string Hex(std::string_view ABytes) {
  static const char* const Digitos = "0123456789abcdef";
  std::string texto;
  for (const char byte : ABytes) {
    const auto valor = static_cast<unsigned char>(byte);
    texto += {Digitos[valor >> 4], Digitos[valor & 15], ' '};
  }
  return texto;
}

// The tool with no window on a pair whose host's end the test holds.
class TBalancaP03 {
public:
  TBalancaP03(const std::string& AConfig, bool AImediata) : FPasta("p03-" + std::to_string(++Vez)) {
    const std::string ini = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\nProtocolo=p03\n" + AConfig +
                         "[PORTAS]\nCOM1=" + FHost.CaminhoDoDispositivo() + "\n");
    std::vector<std::string> opcoes{"--sem-janela", "--ini", ini};
    if (AImediata)
      opcoes.push_back("--resposta-imediata");
    FBalanca = std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, ini,
                                                    std::move(opcoes));
    if (!FBalanca->EsperarNoRegistro("porta aberta: COM1"))
      throw std::runtime_error("the port never opened; log:\n" + FBalanca->Registro());
  }

  // ACBr's LeSerial: the purge (TCIOFLUSH), the request, 200 ms, then
  // Synapse's RecvPacket, which returns all that waits, or waits for the
  // first bytes and returns what is there at that instant.
  std::string LeituraDoAcbr(const TLeitorAcbrDeP03& ALeitor, bool APedir = true) {
    if (ALeitor.LimpaAntesDoPedido())
      tcflush(FHost.Mestre(), TCIOFLUSH);
    if (APedir) {
      EXPECT_TRUE(FHost.Escrever("\x05"));
    }
    std::this_thread::sleep_for(200ms);
    return FHost.LerAte([](const std::string& ALido) { return !ALido.empty(); });
  }

  static inline int Vez = 0;
  TPastaDeTeste FPasta;
  TParBloqueante FHost{Balanca::Testes::TLadoDoDispositivo::Mantido};
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

struct TParP03 {
  const char* Nome;
  std::string ModeloP03; // empty: the default
  TLeitorAcbrP03 Leitor;
  std::size_t Emissao; // bytes of one reply
};

const TParP03 Pares[] = {
    {"padrao_Toledo", "", TLeitorAcbrP03::Toledo, 17},
    {"padrao_Toledo9091", "", TLeitorAcbrP03::Toledo9091, 17},
    {"2090_Toledo2090", "2090", TLeitorAcbrP03::Toledo2090, 34},
    {"2090n_Toledo2090N", "2090n", TLeitorAcbrP03::Toledo2090N, 34},
    {"9091_Toledo9091", "9091", TLeitorAcbrP03::Toledo9091, 17},
};

enum class TModo { Tique, Imediata, TiqueContinuo, ImediataContinuo };

const char* const NomesDosModos[] = {"tique", "imediata", "tique_continuo", "imediata_continuo"};

void PrintTo(const TParP03& APar, std::ostream* ASaida) {
  *ASaida << APar.Nome;
}

void PrintTo(TModo AModo, std::ostream* ASaida) {
  *ASaida << NomesDosModos[static_cast<int>(AModo)];
}

std::vector<std::string> ComandoDa(const TLeituraEsperada& ALeitura) {
  const std::string leitura = ALeitura.Leitura;
  if (leitura == "IIIII")
    return {"instavel"};
  if (leitura == "NNNNN")
    return {"negativo"};
  if (leitura == "SSSSS")
    return {"sobrepeso"};
  return {"peso", leitura};
}

class P03NaLinha : public ::testing::TestWithParam<std::tuple<TParP03, TModo>> {
protected:
  const TParP03& Par() const { return std::get<0>(GetParam()); }
  TModo Modo() const { return std::get<1>(GetParam()); }
  bool Continuo() const {
    return Modo() == TModo::TiqueContinuo || Modo() == TModo::ImediataContinuo;
  }
  bool Imediata() const { return Modo() == TModo::Imediata || Modo() == TModo::ImediataContinuo; }

  std::string Config() const {
    std::string config;
    if (!Par().ModeloP03.empty())
      config += "ModeloP03=" + Par().ModeloP03 + "\n";
    if (Continuo())
      config += "EnvioContinuo=1\n";
    return config;
  }

  TBalancaP03 F{Config(), Imediata()};
};

// Every reading as the reader can report it, one host object for the whole
// run (Toledo's divisor sticks). A status command sends its frame at once:
// without streaming the test takes it before the host asks, so the reading
// is the reply to the host's request. While frames stream, a host that
// does not purge reads what piled up, older frames first: like a polling
// host, it is right from its second poll after a change, and so the second
// is the one checked in every streaming case.
TEST_P(P03NaLinha, OLeitorDoModeloLeOPesoEOEstado) {
  const std::string modelo = Par().ModeloP03.empty() ? "toledo" : Par().ModeloP03;
  EXPECT_TRUE(F.FBalanca->EsperarNoRegistro("protocolo: p03 | pedido 05 | linha 9600,8,N,1 | "
                                            "ModeloP03 " +
                                            modelo))
      << F.FBalanca->Registro();
  TLeitorAcbrDeP03 leitor(Par().Leitor);
  for (const TLeituraEsperada& leitura : LeiturasP03) {
    const std::vector<std::string> comando = ComandoDa(leitura);
    ASSERT_EQ(F.FBalanca->Controlar(comando).Status, 0) << leitura.Leitura;
    if (comando.size() == 1 && !Continuo())
      F.FHost.LerAte(Par().Emissao);
    std::string lido = F.LeituraDoAcbr(leitor);
    if (Continuo())
      lido = F.LeituraDoAcbr(leitor);
    const TPesoDoAcbr peso = leitor.Ler(lido);
    EXPECT_NEAR(peso, leitura.Esperado(Par().Leitor), 1e-9) << leitura.Leitura << ": " << Hex(lido);
  }
}

std::string NomeDoCaso(const ::testing::TestParamInfo<P03NaLinha::ParamType>& AInfo) {
  return std::string(std::get<0>(AInfo.param).Nome) + "_" +
         NomesDosModos[static_cast<int>(std::get<1>(AInfo.param))];
}

INSTANTIATE_TEST_SUITE_P(Modelos, P03NaLinha,
                         ::testing::Combine(::testing::ValuesIn(Pares),
                                            ::testing::Values(TModo::Tique, TModo::Imediata,
                                                              TModo::TiqueContinuo,
                                                              TModo::ImediataContinuo)),
                         NomeDoCaso);

// An indicator set to stream sends on unasked, with the decimals, increment
// and checksum it is set to; a Toledo host that only listens reads it (two
// decimals: SWA bit 3 set, so it divides by 100, and 7,318 kg in steps of
// 0,02 shows as 7,30).
TEST(P03Continuo, ComDuasCasasIncrementoEChecksumSemPedido) {
  for (const bool imediata : {false, true}) {
    SCOPED_TRACE(imediata ? "imediata" : "tique");
    TBalancaP03 f("CasasDecimaisP03=2\nIncrementoP03=2\nChecksumP03=1\nEnvioContinuo=1\n"
                  "IntervaloContinuo=50\n",
                  imediata);
    ASSERT_EQ(f.FBalanca->Controlar({"peso", "7,318"}).Status, 0);
    ASSERT_TRUE(
        f.FBalanca->EsperarNoRegistro("peso 7,318 kg | protocolo p03 | causa: envio contínuo"))
        << f.FBalanca->Registro();
    TLeitorAcbrDeP03 leitor(TLeitorAcbrP03::Toledo);
    const std::string lido = f.LeituraDoAcbr(leitor, false);
    EXPECT_NEAR(leitor.Ler(lido), 7.30, 1e-9) << Hex(lido);
    EXPECT_EQ(f.FBalanca->Estado("pedidos_respondidos"), "0");
  }
}

// ModeloP03 is read as the other p03 keys are: an unknown name, or a
// setting the chosen reader would misread, is refused with what is
// accepted, and the plain scale answers meanwhile.
TEST(AjustesP03, ModeloOuAjusteQueOLeitorNaoLeSaoRecusados) {
  const struct {
    std::string Config;
    std::string Mensagem;
  } casos[] = {
      {"ModeloP03=2090N\n",
       "ModeloP03 inválido: \"2090N\" (use um de: toledo, 2090, 2090n, 9091, indicador)"},
      {"ModeloP03=2090n\nCasasDecimaisP03=2\n", "CasasDecimaisP03=2 não serve a ModeloP03=2090n"},
      {"ModeloP03=2090\nChecksumP03=1\n", "ChecksumP03=1 não serve a ModeloP03=2090"},
  };
  for (const auto& caso : casos) {
    TBalancaP03 f(caso.Config, false);
    EXPECT_TRUE(f.FBalanca->EsperarNoRegistro(caso.Mensagem)) << f.FBalanca->Registro();
    EXPECT_EQ(f.FBalanca->Estado("protocolo"), "padrao");
    ASSERT_TRUE(f.FHost.Escrever("\x05"));
    EXPECT_EQ(Hex(f.FHost.LerAte(std::size_t{7})), Hex(Quadro("01000")));
  }
}

} // namespace
