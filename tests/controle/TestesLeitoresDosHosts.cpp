// The host libraries that the README names, each reading the real tool
// with no window on the host's end of a pseudo-terminal, the way its own
// code reads (the request, the read loop, the parse of LeitoresDosHosts.h),
// for weights of 1,000, 7,318 and 12,345 kg and the three statuses, in both
// reply modes. Each row is what that host gets: the pairs the README lists
// as read right, and the ones it lists as not read, with what they get.

#include "BalancaEmExecucao.h"
#include "LeitoresDosHosts.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::InterpretarGerene;
using Balanca::Testes::InterpretarNodebal;
using Balanca::Testes::InterpretarPrixIII;
using Balanca::Testes::PrazoGeneroso;
using Balanca::Testes::TLeitorAcbr;
using Balanca::Testes::TModeloAcbr;
using Balanca::Testes::TModeloGerene;
using Balanca::Testes::TModeloNodebal;
using Balanca::Testes::TParBloqueante;

namespace {

using std::chrono::steady_clock;
const std::string ENQ(1, '\x05');

// The first bytes to come within APrazo, and all that is there with them.
std::string PrimeiroPedaco(TParBloqueante& AHost, std::chrono::milliseconds APrazo) {
  std::string lido = AHost.LerAte(std::size_t{1}, APrazo);
  return lido.empty() ? lido : lido + AHost.LerOQueHa();
}

// ACBr: the input emptied, the request byte, 200 ms of sleep, one read of
// all that waits (with nothing waiting, the first bytes within the time-out,
// made generous here, and what came with them); Filizola and Genérica ask
// again while that gives -1 and their 3 s are not over.
std::string LerComoAcbr(TParBloqueante& AHost, TLeitorAcbr& ALeitor) {
  const auto fim = steady_clock::now() + 3s;
  for (;;) {
    AHost.LerOQueHa();
    EXPECT_TRUE(AHost.Escrever(std::string(1, ALeitor.Pedido())));
    std::this_thread::sleep_for(200ms);
    std::string lido = AHost.LerOQueHa();
    if (lido.empty())
      lido = PrimeiroPedaco(AHost, PrazoGeneroso);
    const std::string resultado = ALeitor.Interpretar(lido);
    if (resultado != "-1" || !ALeitor.RepeteEnquantoInstavel() || steady_clock::now() >= fim)
      return resultado;
  }
}

// Gerene in monitor mode, one LerPeso a second: each takes whatever waits;
// only when nothing does, it writes ENQ and reads again at once. A reply
// slower than a second (a loaded machine) gets a second ENQ; its reply is
// taken off the line here, so that the next reading starts on a quiet line.
std::string LerComoGerene(TParBloqueante& AHost, TModeloGerene AModelo) {
  int pedidos = 0;
  for (int chamada = 0; chamada < 20; ++chamada) {
    std::string lido = AHost.LerOQueHa();
    if (lido.empty()) {
      EXPECT_TRUE(AHost.Escrever(ENQ));
      ++pedidos;
      lido = AHost.LerOQueHa();
    }
    if (!lido.empty()) {
      std::string resto = lido;
      while (std::count(resto.begin(), resto.end(), '\x02') < pedidos)
        if (const std::string mais = PrimeiroPedaco(AHost, PrazoGeneroso); !mais.empty())
          resto += mais;
        else
          break;
      return InterpretarGerene(AModelo, lido);
    }
    std::this_thread::sleep_for(1s);
  }
  return "nada lido";
}

// nodebal: ENQ, then each chunk as it comes until its reader is done, or
// its 5 s are over (the first chunk waited for generously).
std::string LerComoNodebal(TParBloqueante& AHost, TModeloNodebal AModelo) {
  EXPECT_TRUE(AHost.Escrever(ENQ));
  const auto fim = steady_clock::now() + 5s;
  std::string chegado = PrimeiroPedaco(AHost, PrazoGeneroso);
  while (!chegado.empty()) {
    if (const auto lido = InterpretarNodebal(AModelo, chegado))
      return *lido;
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - steady_clock::now());
    if (resta <= 0ms)
      break;
    const std::string pedaco = PrimeiroPedaco(AHost, resta);
    if (pedaco.empty())
      break;
    chegado += pedaco;
  }
  return "time-out";
}

// stoqdrivers: ENQ, then bytes up to ETX.
std::string LerComoPrixIII(TParBloqueante& AHost) {
  EXPECT_TRUE(AHost.Escrever(ENQ));
  const std::string resposta = AHost.LerAte(
      [](const std::string& ALido) { return ALido.find('\x03') != std::string::npos; });
  return resposta.find('\x03') == std::string::npos ? "time-out" : InterpretarPrixIII(resposta);
}

using TLeitura = std::function<std::string(TParBloqueante&)>;

// A host object of the model named, kept for the whole run as a program
// keeps it.
TLeitura Host(const std::string& ANome) {
  const std::pair<const char*, TModeloAcbr> acbr[] = {
      {"ACBr Toledo", TModeloAcbr::Toledo},       {"ACBr Filizola", TModeloAcbr::Filizola},
      {"ACBr Ramuza", TModeloAcbr::Ramuza},       {"ACBr Genérica", TModeloAcbr::Generica},
      {"ACBr Magellan", TModeloAcbr::Magellan},   {"ACBr Digitron", TModeloAcbr::Digitron},
  };
  for (const auto& [nome, modelo] : acbr)
    if (ANome == nome) {
      auto leitor = std::make_shared<TLeitorAcbr>(modelo);
      return [leitor](TParBloqueante& AHost) { return LerComoAcbr(AHost, *leitor); };
    }
  if (ANome == "Gerene Toledo" || ANome == "Gerene Filizola") {
    const auto modelo = ANome == "Gerene Toledo" ? TModeloGerene::Toledo : TModeloGerene::Filizola;
    return [modelo](TParBloqueante& AHost) { return LerComoGerene(AHost, modelo); };
  }
  if (ANome == "nodebal Grama" || ANome == "nodebal Kilo") {
    const auto modelo = ANome == "nodebal Grama" ? TModeloNodebal::Grama : TModeloNodebal::Kilo;
    return [modelo](TParBloqueante& AHost) { return LerComoNodebal(AHost, modelo); };
  }
  return [](TParBloqueante& AHost) { return LerComoPrixIII(AHost); };
}

// What each reading is set with, in the order of the table's columns.
const std::array<std::vector<std::string>, 6> Leituras{{
    {"peso", "1,000"}, {"peso", "7,318"}, {"peso", "12,345"},
    {"instavel"}, {"negativo"}, {"sobrepeso"},
}};

struct TPar {
  std::string Protocolo;
  std::string Host;
  std::array<std::string, 6> Lido; // for 1,000 / 7,318 / 12,345 / the three statuses
};

const std::array<std::string, 6> AcbrLeBem{"1", "7.318", "12.345", "-1", "-2", "-10"};
const std::string Invalido = "Invalid weight response";

const TPar Pares[] = {
    {"padrao", "ACBr Toledo", AcbrLeBem},
    {"padrao", "ACBr Filizola", AcbrLeBem},
    {"padrao", "ACBr Ramuza", AcbrLeBem},
    {"padrao", "ACBr Genérica", AcbrLeBem},
    // These three take statuses for errors, by their design.
    {"padrao", "stoqdrivers PrixIII", {"1", "7.318", "12.345", "InvalidReply", "InvalidReply", "InvalidReply"}},
    {"padrao", "nodebal Grama", {"1", "7.318", "12.345", Invalido, Invalido, Invalido}},
    {"padrao", "Gerene Toledo", {"1", "7.318", "12.345", "Peso instável", "Peso negativo", "Sobrecarga"}},
    // Does not read: its last five characters end in ETX.
    {"padrao", "Gerene Filizola",
     {"FormatException", "FormatException", "FormatException", "Peso instável", "Peso negativo", "Sobrecarga"}},
    {"p05", "ACBr Toledo", AcbrLeBem},
    {"p05", "ACBr Filizola", AcbrLeBem},
    {"p05", "ACBr Ramuza", AcbrLeBem},
    {"p05", "ACBr Magellan", AcbrLeBem},
    {"p05", "Gerene Toledo", {"1", "7.318", "12.345", "Peso instável", "Peso negativo", "Sobrecarga"}},
    // Does not read: CR is white space to it, so it parses four digits.
    {"p05", "Gerene Filizola", {"1", "7.318", "2.345", "Peso instável", "Peso negativo", "Sobrecarga"}},
    {"magellan", "ACBr Magellan", AcbrLeBem},
    {"digitron", "ACBr Digitron", {"1", "7.31", "12.34", "-1", "-2", "-10"}},
    {"quilos", "ACBr Toledo", {"1", "7.318", "12.34", "-1", "-2", "-10"}},
    {"quilos", "ACBr Filizola", {"1", "7.318", "12.34", "-1", "-2", "-10"}},
    // Reads the weights; a status never matches its reader.
    {"quilos", "nodebal Kilo", {"1", "7.318", "12.34", "time-out", "time-out", "time-out"}},
    {"prix-a", "ACBr Toledo", AcbrLeBem},
    {"prix-a", "ACBr Magellan", AcbrLeBem},
    // Does not read: it wants ETX (its price write works).
    {"prix-a", "nodebal Grama", {Invalido, Invalido, Invalido, Invalido, Invalido, Invalido}},
};

// The unasked frame a simulation sends at once, whose length this is.
std::size_t TamanhoDoQuadroDeEstado(const std::string& AProtocolo) {
  return AProtocolo == "prix-a" ? 23 : 7;
}

class HostsLeem : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
  const std::string& Protocolo() const { return std::get<0>(GetParam()); }

  HostsLeem() : FPasta("hosts-" + Protocolo()) {
    const std::string ini = (FPasta.Caminho() / "balanca-virtual.INI").string();
    GravarBytes(ini, "[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" +
                         FHost.CaminhoDoDispositivo() + "\n");
    std::vector<std::string> opcoes{"--sem-janela", "--ini", ini, "--protocolo", Protocolo()};
    if (std::get<1>(GetParam()))
      opcoes.push_back("--resposta-imediata");
    FBalanca = std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, ini, opcoes);
    if (!FBalanca->EsperarNoRegistro("porta aberta: COM1"))
      throw std::runtime_error("the port never opened; log:\n" + FBalanca->Registro());
  }

  // Sets the reading; a simulation's own frame is taken off the line, as
  // by a host that opens the port afresh.
  void Definir(const std::vector<std::string>& ALeitura) {
    const auto resultado = FBalanca->Controlar(ALeitura);
    ASSERT_EQ(resultado.Status, 0) << resultado.Erros;
    if (ALeitura.front() != "peso") {
      const std::size_t tamanho = TamanhoDoQuadroDeEstado(Protocolo());
      ASSERT_EQ(FHost.LerAte(tamanho).size(), tamanho) << FBalanca->Registro();
    }
  }

  TPastaDeTeste FPasta;
  TParBloqueante FHost{Balanca::Testes::TLadoDoDispositivo::Mantido};
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

TEST_P(HostsLeem, CadaHostLeOQueATabelaDiz) {
  std::vector<std::pair<const TPar*, TLeitura>> hosts;
  for (const TPar& par : Pares)
    if (par.Protocolo == Protocolo())
      hosts.emplace_back(&par, Host(par.Host));
  ASSERT_FALSE(hosts.empty());
  for (std::size_t coluna = 0; coluna < Leituras.size(); ++coluna) {
    Definir(Leituras[coluna]);
    for (const auto& [par, ler] : hosts)
      EXPECT_EQ(ler(FHost), par->Lido[coluna])
          << par->Host << " reading " << Leituras[coluna].back() << " in " << Protocolo();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Protocolos, HostsLeem,
    ::testing::Combine(::testing::Values("padrao", "p05", "magellan", "digitron", "quilos", "prix-a"),
                       ::testing::Bool()),
    [](const auto& AInfo) {
      std::string nome = std::get<0>(AInfo.param);
      std::erase(nome, '-');
      return nome + (std::get<1>(AInfo.param) ? "_imediata" : "_tique");
    });

} // namespace
