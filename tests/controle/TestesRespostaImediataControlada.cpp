// The real tool started with --resposta-imediata, as a pipeline starts it:
// every ENQ is answered as it comes, the log and "estado" tell what came and
// went, and a command's error stays with the command.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TParBloqueante;

namespace {

const std::string QuadroInicial = "\x02"
                                  "01000\x03";

class RespostaImediataControlada : public TBalancaNoPar {
protected:
  RespostaImediataControlada() : TBalancaNoPar({"--resposta-imediata"}, "resposta-imediata") {}

  // What the host reads back for ABytes: ANumero frames, and nothing after.
  std::string Pedir(const std::string& ABytes, std::size_t AQuadros) {
    EXPECT_TRUE(FHost.Escrever(ABytes));
    std::string lido = FHost.LerAte(AQuadros * QuadroInicial.size());
    lido += FHost.LerAte(std::size_t{1}, 300ms);
    return lido;
  }
};

TEST_F(RespostaImediataControlada, CadaEnqRespondidoELevadoAoRegistroEAoEstado) {
  EXPECT_EQ(Pedir("\x02"
                  "030000\x03\x05",
                  1),
            QuadroInicial);
  EXPECT_EQ(Pedir("\x05\x05", 2), QuadroInicial + QuadroInicial);
  EXPECT_EQ(Pedir("AB", 0), "");
  EXPECT_TRUE(FBalanca->EsperarNoRegistro("recebido 41 42 | ignorado")) << FBalanca->Registro();
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "ligada");
  EXPECT_EQ(FBalanca->Estado("pedidos_respondidos"), "3");
  EXPECT_EQ(FBalanca->Estado("pedacos_ignorados"), "1");
  const std::string registro = FBalanca->Registro();
  for (const char* trecho : {"resposta imediata", "pedido de peso; ignorado: 8 bytes",
                             "recebido 05 05 | 2 pedidos de peso"})
    EXPECT_NE(registro.find(trecho), std::string::npos) << trecho << " in:\n" << registro;

  // A weight set between two requests reaches the second.
  ASSERT_EQ(FBalanca->Controlar({"peso", "7,318"}).Status, 0);
  EXPECT_EQ(Pedir("\x05", 1), "\x02"
                              "07318\x03");
}

TEST_F(RespostaImediataControlada, ErroAoLigarVoltaAoComandoSemDialogo) {
  ASSERT_EQ(FBalanca->Controlar({"monitorar", "desliga"}).Status, 0);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "desligada");
  ASSERT_EQ(FBalanca->Controlar({"porta", "COM3"}).Status, 0);
  const Balanca::Testes::TResultado monitorar = FBalanca->Controlar({"monitorar", "liga"});
  EXPECT_EQ(monitorar.Status, 1);
  EXPECT_NE(monitorar.Erros.find((FPasta.Caminho() / "nada").string()), std::string::npos)
      << monitorar.Erros;
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "parada por erro");
  // Nothing left to try the port again behind the command's back.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "parada por erro");
  EXPECT_EQ(FBalanca->Registro().find("erro mostrado na janela"), std::string::npos)
      << FBalanca->Registro();

  ASSERT_EQ(FBalanca->Controlar({"porta", "COM1"}).Status, 0);
  ASSERT_EQ(FBalanca->Controlar({"monitorar", "liga"}).Status, 0);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "ligada");
  EXPECT_EQ(Pedir("\x05", 1), QuadroInicial);
}

} // namespace
