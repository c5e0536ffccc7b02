// What "estado" and "peso" say in each protocol, against the real tool with
// no window: the payload and the whole frame a request gets now (checked
// against what a request does get), the weight each protocol can carry, and
// a prix-a total that its frame cannot carry.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace TestesControle;

namespace {

// Bytes as the traffic log writes them: "02 30 37".
std::string Hex(std::string_view ABytes) {
  std::string texto;
  for (const char byte : ABytes) {
    char par[4];
    std::snprintf(par, sizeof par, "%02X", static_cast<unsigned char>(byte));
    texto += (texto.empty() ? "" : " ") + std::string(par);
  }
  return texto;
}

class EstadoNoProtocolo : public ::testing::Test {
protected:
  EstadoNoProtocolo() : FPasta("estado-protocolo") {
    const std::string ini = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                         FHost.CaminhoDoDispositivo() + "\n");
    FBalanca = std::make_unique<TBalancaEmExecucao>(
        FPasta, BALANCA_VIRTUAL_EXECUTAVEL, ini,
        std::vector<std::string>{"--sem-janela", "--ini", ini, "--resposta-imediata"});
    if (!FBalanca->EsperarNoRegistro("porta aberta: COM1"))
      throw std::runtime_error("the port never opened; log:\n" + FBalanca->Registro());
  }

  void Controlar(const std::vector<std::string>& AComando) {
    const auto resultado = FBalanca->Controlar(AComando);
    ASSERT_EQ(resultado.Status, 0) << AComando.front() << ": " << resultado.Erros;
  }

  // What a request gets now, whole: ENQ, or W for magellan.
  std::string Pedir(std::size_t ATamanho, const std::string& AProtocolo = "") {
    EXPECT_TRUE(FHost.Escrever(AProtocolo == "magellan" ? "W" : "\x05"));
    return FHost.LerAte(ATamanho);
  }

  TPastaDeTeste FPasta;
  Balanca::Testes::TParBloqueante FHost{Balanca::Testes::TLadoDoDispositivo::Mantido};
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

TEST_F(EstadoNoProtocolo, PayloadEQuadroSaoOQueUmPedidoRecebeAgora) {
  Controlar({"preco", "12,34"});
  const struct {
    std::string Protocolo, Leitura, Payload, Quadro;
  } casos[] = {
      {"padrao", "7,318", "07318", "02 30 37 33 31 38 03"},
      {"p05", "7,318", "07318", "02 30 37 33 31 38 0D"},
      {"magellan", "7,318", "07318", "02 30 37 33 31 38 03"},
      {"digitron", "7,318", "00731", "02 30 30 37 33 31 03"},
      {"quilos", "7,318", "7,318", "02 37 2C 33 31 38 03"},
      {"quilos", "1234,5", "1234,5", "02 31 32 33 34 2C 35 03"},
      {"prix-a", "7,318", "007318",
       "02 00 30 30 37 33 31 38 00 30 30 39 30 33 30 30 30 31 32 33 34 0D 68"},
      {"digitron", "instavel", "IIIII", "02 49 49 49 49 49 03"},
      {"prix-a", "negativo", "NNNNNN",
       "02 08 4E 4E 4E 4E 4E 4E 00 30 30 30 30 30 30 30 30 31 32 33 34 0D CB"},
  };
  for (const auto& caso : casos) {
    Controlar({"protocolo", caso.Protocolo});
    if (caso.Leitura == "instavel" || caso.Leitura == "negativo") {
      Controlar({caso.Leitura});
      FHost.LerAte(caso.Quadro.size() / 3 + 1); // the frame it sends at once
    } else {
      Controlar({"peso", caso.Leitura});
    }
    EXPECT_EQ(FBalanca->Estado("payload"), caso.Payload) << caso.Protocolo << " " << caso.Leitura;
    EXPECT_EQ(FBalanca->Estado("quadro"), caso.Quadro) << caso.Protocolo << " " << caso.Leitura;
    EXPECT_EQ(Hex(Pedir(caso.Quadro.size() / 3 + 1, caso.Protocolo)), caso.Quadro)
        << caso.Protocolo << " " << caso.Leitura;
  }
}

// Each protocol takes what its weight field carries, and the refusal names
// the protocol and its limit.
TEST_F(EstadoNoProtocolo, PesoAceitaOQueOProtocoloCarrega) {
  const struct {
    std::string Protocolo, Maximo, Payload, Acima, Limite;
  } casos[] = {
      {"padrao", "99,999", "99999", "100", "máximo 99,999 kg"},
      {"p05", "99,999", "99999", "100,000", "máximo 99,999 kg"},
      {"magellan", "99,999", "99999", "100", "máximo 99,999 kg"},
      {"digitron", "999,999", "99999", "1000", "máximo 999,999 kg"},
      {"quilos", "9999,999", "9999,9", "10000", "máximo 9999,999 kg"},
      {"prix-a", "999,999", "999999", "1000", "máximo 999,999 kg"},
  };
  for (const auto& caso : casos) {
    Controlar({"protocolo", caso.Protocolo});
    Controlar({"peso", caso.Maximo});
    EXPECT_EQ(FBalanca->Estado("payload"), caso.Payload) << caso.Protocolo;
    const auto recusa = FBalanca->Controlar({"peso", caso.Acima});
    EXPECT_EQ(recusa.Status, 1) << caso.Protocolo;
    EXPECT_NE(recusa.Erros.find("protocolo " + caso.Protocolo), std::string::npos) << recusa.Erros;
    EXPECT_NE(recusa.Erros.find(caso.Limite), std::string::npos) << recusa.Erros;
    const auto estabilizar = FBalanca->Controlar({"estabilizar", caso.Acima, "100"});
    EXPECT_NE(estabilizar.Erros.find(caso.Limite), std::string::npos) << estabilizar.Erros;
    EXPECT_EQ(FBalanca->Estado("payload"), caso.Payload) << caso.Protocolo;
  }
}

// R$ 19.999,99 is the most the frame carries (six digits and S2 bit 0).
TEST_F(EstadoNoProtocolo, TotalQueOQuadroNaoLevaEhForaDaFaixa) {
  Controlar({"protocolo", "prix-a"});
  Controlar({"preco", "1000,00"});
  const struct {
    std::string Peso, Total, Payload;
  } casos[] = {
      {"19,999", "19999,00", "019999"},
      {"20", "20000,00 (fora da faixa: o quadro leva até 19999,99)", "SSSSSS"},
  };
  for (const auto& caso : casos) {
    Controlar({"peso", caso.Peso});
    EXPECT_EQ(FBalanca->Estado("total"), caso.Total) << caso.Peso;
    EXPECT_EQ(FBalanca->Estado("payload"), caso.Payload) << caso.Peso;
    EXPECT_EQ(Hex(Pedir(23)).substr(0, 5), caso.Payload == "SSSSSS" ? "02 08" : "02 00")
        << caso.Peso;
  }
}

} // namespace
