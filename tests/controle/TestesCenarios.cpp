// What a host's test pipeline sets up, seen from the host's side of a real
// pseudo-terminal, in both reply modes: faults on the wire, a settling
// reading, a scenario file played in order or refused whole. Order and
// content are asserted here; how close the times land is bench/'s.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::EsperarAte;
using Balanca::Testes::TResultado;

namespace {

const std::string Stx = "\x02";
const std::string Etx = "\x03";
// More than a tick and a loaded machine's pause: a reply that has not come
// by then is not coming.
constexpr auto SemResposta = 2500ms;

std::size_t Contar(const std::string& ATexto, const std::string& ATrecho) {
  std::size_t total = 0;
  for (auto pos = ATexto.find(ATrecho); pos != std::string::npos;
       pos = ATexto.find(ATrecho, pos + 1))
    ++total;
  return total;
}

std::string SemOTrecho(std::string ATexto, const std::string& ATrecho) {
  for (auto pos = ATexto.find(ATrecho); pos != std::string::npos; pos = ATexto.find(ATrecho, pos))
    ATexto.erase(pos, ATrecho.size());
  return ATexto;
}

// The tool in the tick mode (false) or with immediate replies (true).
class Cenarios : public TBalancaNoPar, public ::testing::WithParamInterface<bool> {
protected:
  Cenarios()
      : TBalancaNoPar(GetParam() ? std::vector<std::string>{"--resposta-imediata"}
                                 : std::vector<std::string>{},
                      "cenarios") {}

  // One ENQ and what the host reads for it: up to the end of a frame, or
  // nothing after SemResposta.
  std::string Pedir(std::chrono::milliseconds APrazo = SemResposta) {
    EXPECT_TRUE(FHost.Escrever("\x05"));
    return FHost.LerAte([](const std::string& ALido) { return ALido.ends_with(Etx); }, APrazo);
  }

  // Waits until the log holds ATrecho at least AVezes times.
  bool EsperarVezes(const std::string& ATrecho, std::size_t AVezes) {
    return EsperarAte([&] { return Contar(FBalanca->Registro(), ATrecho) >= AVezes; }, 30s);
  }

  void Comandar(const std::vector<std::string>& AComando) {
    const TResultado fim = FBalanca->Controlar(AComando);
    ASSERT_EQ(fim.Status, 0) << AComando.front() << ": " << fim.Erros;
  }

  std::string GravarCenario(const std::string& ATexto) {
    const std::string caminho = (FPasta.Caminho() / "cenario.txt").string();
    GravarBytes(caminho, ATexto);
    return caminho;
  }
};

TEST_P(Cenarios, SilencioDeixaNPedidosSemRespostaEOSeguinteResponde) {
  Comandar({"falha", "silencio", "2"});
  EXPECT_EQ(FBalanca->Estado("falhas"), "silencio=2 atraso=0 corte=0 ruido=0");
  for (std::size_t i = 1; i <= 2; ++i) {
    EXPECT_EQ(Pedir(), "") << "request " << i;
    // The tool has read it: the next request is a request of its own.
    ASSERT_TRUE(EsperarVezes("sem resposta | falha: silencio", i)) << FBalanca->Registro();
  }
  EXPECT_EQ(Pedir(), Quadro("01000"));
  EXPECT_EQ(FBalanca->Estado("falhas"), "nenhuma");
}

TEST_P(Cenarios, CorteERuidoMudamOsBytesDeNRespostas) {
  struct Caso {
    std::string falha;
    std::string bytes;
    std::string registro;
  } casos[] = {
      {"corte", Stx + "01", "enviado 02 30 31 | peso 1,000 kg | falha: corte"},
      {"ruido", "\xFF\xE0\xFC" + Quadro("01000"), "enviado FF E0 FC 02 30 31 30 30 30 03"},
  };
  for (const Caso& caso : casos) {
    Comandar({"falha", caso.falha, "1"});
    EXPECT_TRUE(FHost.Escrever("\x05"));
    EXPECT_EQ(FHost.LerAte(caso.bytes.size()), caso.bytes) << caso.falha;
    // Nothing else comes for that request: a cut frame is never finished.
    EXPECT_EQ(FHost.LerAte(std::size_t{1}, 700ms), "") << caso.falha;
    EXPECT_TRUE(FBalanca->EsperarNoRegistro(caso.registro)) << FBalanca->Registro();
    EXPECT_EQ(Pedir(), Quadro("01000")) << "only one reply: " << caso.falha;
  }
}

TEST_P(Cenarios, AtrasoSeguraCadaRespostaAteLimparAsFalhas) {
  constexpr auto Atraso = 800ms;
  Comandar({"falha", "atraso", std::to_string(Atraso.count())});
  EXPECT_EQ(FBalanca->Estado("falhas"), "silencio=0 atraso=800 corte=0 ruido=0");
  for (int i = 0; i < 2; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(Pedir(10s), Quadro("01000")) << "request " << i;
    // Never before the delay; how much after is the benchmark's.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, Atraso) << "request " << i;
  }
  EXPECT_TRUE(FBalanca->EsperarNoRegistro("| falha: atraso | causa: pedido de peso"))
      << FBalanca->Registro();
  Comandar({"falha", "nenhuma"});
  EXPECT_EQ(FBalanca->Estado("falhas"), "nenhuma");
  EXPECT_EQ(Pedir(), Quadro("01000"));
}

TEST_P(Cenarios, EstabilizarDaIIIIIAteOTempoDepoisOPeso) {
  constexpr auto Tempo = 1500ms;
  const auto inicio = std::chrono::steady_clock::now();
  Comandar({"estabilizar", "1,234", std::to_string(Tempo.count())});
  const std::string pendente = FBalanca->Estado("estabilizar");
  std::vector<std::string> lidos;
  EXPECT_TRUE(EsperarAte(
      [&] {
        lidos.push_back(Pedir());
        return lidos.back() == Quadro("01234");
      },
      30s));
  const auto fim = std::chrono::steady_clock::now();
  ASSERT_GE(lidos.size(), 2U) << "the first request came before the weight";
  for (std::size_t i = 0; i + 1 < lidos.size(); ++i)
    EXPECT_EQ(lidos[i], Quadro("IIIII")) << "request " << i;
  EXPECT_GE(fim - inicio, Tempo);
  // Pending while it settled, and nothing pending once settled.
  EXPECT_TRUE(pendente.starts_with("1,234 em ")) << pendente;
  EXPECT_EQ(FBalanca->Estado("estabilizar"), "");
  EXPECT_TRUE(FBalanca->EsperarNoRegistro("estabilizado: 1,234")) << FBalanca->Registro();
}

TEST_P(Cenarios, PesoDuranteEstabilizarValeEOPendenteSeCancela) {
  Comandar({"estabilizar", "1,234", "1000"});
  Comandar({"peso", "2"});
  EXPECT_EQ(FBalanca->Estado("estabilizar"), "");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(Pedir(), Quadro("02000"));
}

TEST_P(Cenarios, CenarioTocadoEmOrdemComoOHostOLe) {
  // IIIII, a weight, a request with no reply, a weight again: what a host
  // must survive, in the order the file gives.
  const std::string cenario = GravarCenario("# um cliente põe um item, a linha falha, outro item\n"
                                            "0     peso 0\n"
                                            "\n"
                                            "100   estabilizar 1,234 1500\n"
                                            "5600  falha silencio 1\n"
                                            "5600  peso 2,468\n");
  const TResultado tocar = FBalanca->Controlar({"cenario", cenario});
  ASSERT_EQ(tocar.Status, 0) << tocar.Erros;
  EXPECT_NE(tocar.Saida.find("cenario=" + cenario + " passo 1 de 4"), std::string::npos)
      << tocar.Saida;
  std::vector<std::string> vistos;
  EXPECT_TRUE(EsperarAte(
      [&] {
        std::string lido = Pedir();
        if (lido.empty())
          lido = "(sem resposta)";
        if (vistos.empty() || vistos.back() != lido)
          vistos.push_back(lido);
        return lido == Quadro("02468");
      },
      60s));
  // The first step may have gone before the first request.
  if (!vistos.empty() && vistos.front() == Quadro("00000"))
    vistos.erase(vistos.begin());
  const std::vector<std::string> esperados = {Quadro("IIIII"), Quadro("01234"), "(sem resposta)",
                                              Quadro("02468")};
  EXPECT_EQ(vistos, esperados);
  EXPECT_EQ(FBalanca->Estado("cenario"), cenario + " passo 4 de 4 (terminado)");
  const std::string registro = FBalanca->Registro();
  const auto linha4 = registro.find("cenario: linha 4: estabilizar 1,234 1500");
  const auto linha5 = registro.find("cenario: linha 5: falha silencio 1");
  const auto linha6 = registro.find("cenario: linha 6: peso 2,468");
  EXPECT_NE(linha4, std::string::npos) << registro;
  EXPECT_LT(registro.find("cenario: linha 2: peso 0"), linha4) << registro;
  EXPECT_LT(linha4, linha5) << registro;
  EXPECT_LT(linha5, linha6) << registro;
}

TEST_P(Cenarios, CenarioNovoOuPararInterrompeOQueToca) {
  Comandar({"cenario", GravarCenario("0 peso 1\n60000 peso 9\n")});
  EXPECT_EQ(FBalanca->Estado("cenario").substr(0, 1), "/");
  Comandar({"cenario", "parar"});
  EXPECT_TRUE(FBalanca->Estado("cenario").ends_with("passo 1 de 2 (parado)"))
      << FBalanca->Estado("cenario");
  EXPECT_EQ(Pedir(), Quadro("01000"));
}

TEST_P(Cenarios, ArquivoRelativoEODaPastaDeQuemComanda) {
  GravarCenario("0 peso 3\n");
  // balanca-controle run from the scenario's folder, the tool elsewhere.
  const TResultado fim = Balanca::Testes::Executar(
      {"sh", "-c", "cd \"$0\" && exec \"$1\" --ini \"$2\" cenario cenario.txt",
       FPasta.Caminho().string(), BALANCA_CONTROLE_EXECUTAVEL, FIni});
  ASSERT_EQ(fim.Status, 0) << fim.Erros;
  EXPECT_EQ(FBalanca->Estado("cenario"),
            (FPasta.Caminho() / "cenario.txt").string() + " passo 1 de 1 (terminado)");
  EXPECT_EQ(Pedir(), Quadro("03000"));
}

TEST_P(Cenarios, CenarioRuimRecusadoInteiroNomeandoALinha) {
  // The refusal names the line and why, never what the line holds (the
  // "conteudo" of each case): a scenario may be a file its writer could
  // not read, and the refusal goes to them and to the log.
  struct Caso {
    std::string texto, motivo, conteudo;
  } casos[] = {
      {"0 peso 5\n# nota\n500 pesar 2\n", "linha 3: comando desconhecido", "pesar"},
      {"0 peso 5\n500 peso 2,5x\n", "linha 2: peso inválido", "2,5x"},
      {"0 peso 5\n500 peso 2\n400 peso 3\n", "linha 3: tempo 400 antes do passo anterior", "peso 3"},
      {"0 peso 5\n10 monitorar desliga\n", "linha 2: o comando monitorar não é de estado", "desliga"},
      {"0 falha atraso lento\n", "linha 1: falha inválida", "lento"},
      {"0 falha atraso x\"raiz:segredo\n", "linha 1: falha inválida", "segredo"},
      {"0 estabilizar 1,5\n", "linha 1: o comando estabilizar espera 2", "1,5"},
      {"dez peso 1\n", "linha 1: tempo inválido", "dez"},
      {"root:$6$segredo:19000:0:99999:7:::\n", "linha 1: tempo inválido", "segredo"},
      // A step past a day, up to what 64 bits hold and beyond.
      {"0 peso 5\n86400001 peso 2\n", "linha 2: tempo acima do limite (no máximo 86400000 ms",
       "86400001"},
      {"0 peso 5\n9223372036854775808 peso 2\n", "linha 2: tempo acima do limite",
       "9223372036854775808"},
      {"18446744073709551615 peso 2\n", "linha 1: tempo acima do limite", "18446744073709551615"},
  };
  for (const Caso& caso : casos) {
    const std::string cenario = GravarCenario(caso.texto);
    const TResultado fim = FBalanca->Controlar({"cenario", cenario});
    EXPECT_EQ(fim.Status, 1) << caso.texto;
    EXPECT_NE(fim.Erros.find(caso.motivo), std::string::npos) << caso.texto << fim.Erros;
    EXPECT_NE(fim.Erros.find("nada foi tocado"), std::string::npos) << fim.Erros;
    // The file's name may hold anything; what is after it may not.
    EXPECT_EQ(SemOTrecho(fim.Erros, cenario).find(caso.conteudo), std::string::npos) << fim.Erros;
    EXPECT_EQ(SemOTrecho(FBalanca->Registro(), cenario).find(caso.conteudo), std::string::npos)
        << FBalanca->Registro();
  }
  // Not even the good lines above the bad one played.
  EXPECT_EQ(FBalanca->Estado("leitura"), "1,000");
  EXPECT_EQ(FBalanca->Estado("cenario"), "");
  EXPECT_EQ(FBalanca->Registro().find("cenario: linha"), std::string::npos) << FBalanca->Registro();
  EXPECT_EQ(Pedir(), Quadro("01000"));
}

TEST_P(Cenarios, RecusaNomeiaOCaminhoComoOUsuarioOEscreveu) {
  // Accents and backslashes as written, so that a user finds the file the
  // refusal names; a control byte or a byte that is no UTF-8 escaped, so
  // that a name cannot break the line of the error or of the log.
  const struct {
    std::string pasta, mostrada;
  } casos[] = {
      {"Balança ção", "Balança ção"},
      {"a\\b \"c\"", "a\\b \"c\""},
      {"tab\tctl\x01", "tab\\x09ctl\\x01"},
      {"latin1 \xE7", "latin1 \\xE7"},
      {"cortado \xE2\x82", "cortado \\xE2\\x82"},
  };
  for (const auto& caso : casos) {
    const std::filesystem::path pasta = FPasta.Caminho() / caso.pasta;
    std::filesystem::create_directory(pasta);
    GravarBytes((pasta / "c.txt").string(), "0 pesar 2\n");
    const TResultado fim = FBalanca->Controlar({"cenario", (pasta / "c.txt").string()});
    EXPECT_EQ(fim.Status, 1) << caso.pasta;
    const std::string esperado = "cenário recusado, nada foi tocado: " + FPasta.Caminho().string() +
                                 "/" + caso.mostrada + "/c.txt: linha 1: comando desconhecido";
    EXPECT_NE(fim.Erros.find(esperado), std::string::npos) << esperado << "\n" << fim.Erros;
  }
}

TEST_P(Cenarios, PassoNoLimiteDeUmDiaEsperaSemAcordarAToa) {
  // The last step a day from the start: played as far as the first, then
  // the scenario waits, the scale answering meanwhile.
  const std::string cenario = GravarCenario("0 peso 4\n86400000 peso 9\n");
  Comandar({"cenario", cenario});
  EXPECT_EQ(FBalanca->Estado("cenario"), cenario + " passo 1 de 2");
  EXPECT_EQ(Pedir(), Quadro("04000"));
}

INSTANTIATE_TEST_SUITE_P(Modos, Cenarios, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                           return AInfo.param ? std::string("RespostaImediata")
                                              : std::string("Tick");
                         });

// 100,000 steps due at the same moment, played by the Qt window (false) or
// the face with no window (true), replies immediate.
class CenarioDenso : public TBalancaNoPar, public ::testing::WithParamInterface<bool> {
protected:
  CenarioDenso()
      : TBalancaNoPar(GetParam() ? std::vector<std::string>{"--resposta-imediata", "--sem-janela"}
                                 : std::vector<std::string>{"--resposta-imediata"},
                      "cenario_denso") {}
};

TEST_P(CenarioDenso, PedidosRespondidosEnquantoTocaEmOrdem) {
  // Step K (line K + 1) sets K grams, from 0 to 99,999: a reply tells how
  // far the scenario was when the scale answered.
  constexpr int Passos = 100000;
  std::string texto;
  for (int gramas = 0; gramas < Passos; ++gramas)
    texto += "0 peso " + std::to_string(gramas / 1000) + "," +
             std::to_string(1000 + gramas % 1000).substr(1) + "\n";
  const std::string cenario = (FPasta.Caminho() / "denso.txt").string();
  GravarBytes(cenario, texto);
  const auto lerQuadro = [this] {
    return FHost.LerAte([](const std::string& ALido) { return ALido.ends_with(Etx); }, 30s);
  };
  const TResultado sobrepeso = FBalanca->Controlar({"sobrepeso"});
  ASSERT_EQ(sobrepeso.Status, 0) << sobrepeso.Erros;
  ASSERT_EQ(lerQuadro(), Quadro("SSSSS")); // the command's own frame
  ASSERT_TRUE(FHost.Escrever("\x05"));
  ASSERT_EQ(lerQuadro(), Quadro("SSSSS")); // and what a request gets until the scenario

  // The host asks all along, from before the scenario to its end. Were the
  // loop held while the steps ran, every reply would be SSSSS (before) or
  // 99999 (after), none in between.
  Balanca::Testes::TProcesso tocar(
      {BALANCA_CONTROLE_EXECUTAVEL, "--ini", FIni, "--tempo-limite", "0", "cenario", cenario}, {},
      true);
  std::vector<std::string> lidos;
  const auto prazo = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < prazo &&
         (lidos.empty() || lidos.back() != Quadro("99999"))) {
    ASSERT_TRUE(FHost.Escrever("\x05"));
    const std::string lido = lerQuadro();
    ASSERT_FALSE(lido.empty()) << "no reply after " << lidos.size();
    lidos.push_back(lido);
  }
  const TResultado fim = tocar.Aguardar(60s);
  ASSERT_EQ(fim.Status, 0) << fim.Erros;
  ASSERT_EQ(lidos.back(), Quadro("99999"));
  EXPECT_EQ(FBalanca->Estado("cenario"), cenario + " passo 100000 de 100000 (terminado)");

  // In order: the weights the host saw never go back.
  std::size_t duranteATocada = 0;
  std::string anterior;
  for (const std::string& lido : lidos) {
    if (lido == Quadro("SSSSS"))
      continue;
    EXPECT_GE(lido, anterior) << "a later step came before an earlier one";
    anterior = lido;
    duranteATocada += lido != Quadro("99999") ? 1 : 0;
  }
  EXPECT_GT(duranteATocada, 0u) << "no request was answered while the steps ran; "
                                << lidos.size() << " replies";
}

INSTANTIATE_TEST_SUITE_P(Faces, CenarioDenso, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& AInfo) {
                           return AInfo.param ? std::string("SemJanela") : std::string("Janela");
                         });

} // namespace
