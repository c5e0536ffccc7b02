// The control server on Windows, in one process with the window's own
// events (TEventosWin32 on a window of the test's own) and the real core:
// commands answered as on Linux, trafego followed, a client that says
// nothing let go when its time runs out, and a client beyond the cap told
// the channel is busy, the channel serving again once a place is free.

#include "CanalWin.h"
#include "ClienteEmParaleloWin.h"
#include "ClienteWin.h"
#include "Comportamento.h"
#include "EventosWin32.h"
#include "JanelaDeMensagens.h"
#include "PastaDeTeste.h"
#include "Registro.h"
#include "ServidorDeControleWin.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <windows.h>

using namespace Balanca;
using namespace Balanca::Controle;
using Balanca::Testes::TClienteEmParalelo;

namespace {

constexpr ULONGLONG EsperaMaximaMs = 60000;
constexpr std::chrono::seconds TempoDoCliente{30};

class TFaceDeTeste : public TFace {
public:
  void EstadoMudou() override {}
  void MostrarErroPadrao(const std::string&) override {}
  void MostrarErroDoMonitor(const std::string&) override {}
};

// A client's end opened and left silent (or given a line by the test): it
// holds a place in the server.
class TConexaoCalada {
public:
  explicit TConexaoCalada(const std::string& AArquivoIni)
      : FCano(CreateFileW(CanalDoArquivo(AArquivoIni).Nome.c_str(), GENERIC_READ | GENERIC_WRITE,
                          0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~TConexaoCalada() { Fechar(); }
  TConexaoCalada(const TConexaoCalada&) = delete;
  TConexaoCalada& operator=(const TConexaoCalada&) = delete;

  bool Aberta() const { return FCano != INVALID_HANDLE_VALUE; }
  HANDLE Cano() const { return FCano; }
  // Whether the tool has closed its end; never waits.
  bool FechadaPelaBalanca() const {
    DWORD disponiveis = 0;
    return !PeekNamedPipe(FCano, nullptr, 0, nullptr, &disponiveis, nullptr) &&
           GetLastError() == ERROR_BROKEN_PIPE;
  }
  void Fechar() {
    if (FCano != INVALID_HANDLE_VALUE)
      CloseHandle(FCano);
    FCano = INVALID_HANDLE_VALUE;
  }

private:
  HANDLE FCano;
};

class ServidorDeControleWin : public ::testing::Test {
protected:
  void SetUp() override {
    std::ofstream(std::filesystem::path(ParaLargo(FIni))) << "[CONFIG]\r\n";
    ASSERT_TRUE(FJanela.Criada());
    FComportamento = std::make_unique<TComportamento>(FFace, *FEventos, FIni,
                                                      TFormatoNumero{",", "."});
    FComportamento->FormCreate();
  }
  void TearDown() override {
    FServidor.reset();
    FComandos.reset();
    FComportamento.reset();
  }

  void Servir(int ATempoLimiteMs) {
    FServidor.reset();
    FComandos = std::make_unique<TComandosDeControle>(*FComportamento);
    FServidor = std::make_unique<TServidorDeControleWin>(
        *FComportamento, *FComandos, *FEventos, std::make_unique<TCanalWin>(FIni), ATempoLimiteMs);
  }

  template <typename TCondicao> bool RodarAte(TCondicao ACondicao) {
    return FJanela.RodarAte(ACondicao, EsperaMaximaMs);
  }

  // balanca-controle's exchange, the window's messages running meanwhile.
  void Enviar(TClienteEmParalelo& ACliente) {
    ASSERT_TRUE(RodarAte([&] { return ACliente.Terminou(); }));
    ASSERT_TRUE(ACliente.Terminar());
  }

  // A silent client, once the server has taken it.
  std::unique_ptr<TConexaoCalada> Calar() {
    const std::size_t antes = FServidor->Conexoes();
    auto conexao = std::make_unique<TConexaoCalada>(FIni);
    EXPECT_TRUE(conexao->Aberta()) << TextoDoErroDoSistema(GetLastError());
    EXPECT_TRUE(RodarAte([&] { return FServidor->Conexoes() == antes + 1; }));
    return conexao;
  }

  Testes::TPastaTemporaria FPasta{"balanca-servidor"};
  std::string FIni = FPasta.Caminho() + "\\balança caixa.ini";
  Testes::TJanelaDeMensagens FJanela{L"TestesServidorDeControleWin"};
  TEventosWin32* FEventos = FJanela.Eventos();
  TFaceDeTeste FFace;
  std::unique_ptr<TComportamento> FComportamento;
  std::unique_ptr<TComandosDeControle> FComandos;
  std::unique_ptr<TServidorDeControleWin> FServidor;
};

struct TCasoDeComando {
  const char* Comando;
  int Saida;
  const char* Esperado; // in standard output on success, else standard error
};

TEST_F(ServidorDeControleWin, ComandosRespondidosComoNoLinux) {
  const TCasoDeComando casos[] = {
      {"peso 2,5", SaidaSucesso, "leitura=2,500\n"},
      {"estado", SaidaSucesso, "leitura=2,500\ngramas=2500\npayload=02500\n"},
      {"peso abc", SaidaErroDaBalanca, "peso inválido: \"abc\" (esperado um número em kg, como 7,318)\n"},
      {"voar", SaidaErroDaBalanca, "comando desconhecido: \"voar\"\n"},
      // Spaces around a weight are refused alike, as on Linux.
      {"peso 7,318 ", SaidaErroDaBalanca, "peso inválido"},
      {"peso  7", SaidaErroDaBalanca, "peso inválido"},
      {"estado\r", SaidaSucesso, "leitura=2,500\n"},
  };
  Servir(TServidorDeControleWin::TempoLimiteDaConexaoMs);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.Comando);
    TClienteEmParalelo cliente(FIni, caso.Comando, TempoDoCliente);
    Enviar(cliente);
    EXPECT_EQ(cliente.Status(), caso.Saida);
    const std::string recebido = caso.Saida == SaidaSucesso ? cliente.Saida() : cliente.Erros();
    EXPECT_EQ(recebido.substr(0, std::string(caso.Esperado).size()), caso.Esperado) << recebido;
  }
  EXPECT_EQ(FServidor->Conexoes(), 0u);
}

TEST_F(ServidorDeControleWin, TrafegoSegueORegistro) {
  Servir(TServidorDeControleWin::TempoLimiteDaConexaoMs);
  // The follower is registered in the same call that logs its command.
  bool seguindo = false;
  const int observador = TRegistroDeTrafego::Instancia().Seguir([&](const std::string& ALinha) {
    seguindo = seguindo || ALinha.ends_with("comando de controle: trafego\n");
  });
  TClienteEmParalelo seguidor(FIni, "trafego", TempoDoCliente);
  ASSERT_TRUE(RodarAte([&] { return seguindo; }));
  TRegistroDeTrafego::Instancia().DeixarDeSeguir(observador);
  TClienteEmParalelo comando(FIni, "peso 3,5", TempoDoCliente);
  Enviar(comando);
  EXPECT_FALSE(seguidor.Terminou());
  // The tool's end closes the follower's channel.
  FServidor.reset();
  ASSERT_TRUE(seguidor.Terminar());
  EXPECT_EQ(seguidor.Status(), SaidaSucesso);
  EXPECT_NE(seguidor.Saida().find("comando de controle: peso 3,5\n"), std::string::npos)
      << seguidor.Saida();
}

TEST_F(ServidorDeControleWin, SeguidorQueSaiLiberaOLugarComORegistroQuieto) {
  Servir(TServidorDeControleWin::TempoLimiteDaConexaoMs);
  bool seguindo = false;
  const int observador = TRegistroDeTrafego::Instancia().Seguir([&](const std::string& ALinha) {
    seguindo = seguindo || ALinha.ends_with("comando de controle: trafego\n");
  });
  const auto seguidor = Calar();
  DWORD escritos = 0;
  ASSERT_TRUE(WriteFile(seguidor->Cano(), "trafego\n", 8, &escritos, nullptr));
  ASSERT_TRUE(RodarAte([&] { return seguindo; }));
  TRegistroDeTrafego::Instancia().DeixarDeSeguir(observador);
  // Nothing more is logged: only its going away can free the place.
  seguidor->Fechar();
  EXPECT_TRUE(RodarAte([&] { return FServidor->Conexoes() == 0; }));
}

TEST_F(ServidorDeControleWin, ClienteCaladoSaiQuandoOTempoAcaba) {
  constexpr int TempoLimiteMs = 2000;
  Servir(TempoLimiteMs);
  const ULONGLONG inicio = GetTickCount64();
  const auto calada = Calar();
  ASSERT_TRUE(RodarAte([&] { return calada->FechadaPelaBalanca(); }));
  // Never before its time: a timer does not fire early.
  EXPECT_GE(GetTickCount64() - inicio, static_cast<ULONGLONG>(TempoLimiteMs));
  EXPECT_TRUE(RodarAte([&] { return FServidor->Conexoes() == 0; }));
  // And the channel still serves.
  TClienteEmParalelo cliente(FIni, "estado", TempoDoCliente);
  Enviar(cliente);
  EXPECT_EQ(cliente.Status(), SaidaSucesso);
}

TEST_F(ServidorDeControleWin, AlemDoLimiteOCanalDizQueEstaOcupado) {
  // Time enough to open them all however slow the machine.
  Servir(10 * 60 * 1000);
  std::vector<std::unique_ptr<TConexaoCalada>> caladas;
  for (std::size_t i = 0; i < TServidorDeControleWin::ConexoesMaximas; ++i)
    caladas.push_back(Calar());
  ASSERT_EQ(FServidor->Conexoes(), TServidorDeControleWin::ConexoesMaximas);
  TClienteEmParalelo recusado(FIni, "estado", TempoDoCliente);
  Enviar(recusado);
  EXPECT_EQ(recusado.Status(), SaidaErroDaBalanca);
  EXPECT_EQ(recusado.Erros(), "canal de controle ocupado: 32 conexões abertas\n");
  // A place comes free when a client goes.
  caladas.back()->Fechar();
  ASSERT_TRUE(RodarAte([&] {
    return FServidor->Conexoes() == TServidorDeControleWin::ConexoesMaximas - 1;
  }));
  TClienteEmParalelo atendido(FIni, "estado", TempoDoCliente);
  Enviar(atendido);
  EXPECT_EQ(atendido.Status(), SaidaSucesso);
}

} // namespace
