// The control channel's Windows end against its client, on real named pipes:
// a request and its answer in the Linux wire format, the name one file
// gives however it is spelled, a second tool on the same file refused, the
// pipe's access for this user alone, and the client's statuses when nobody
// answers.

#include "CanalWin.h"
#include "ClienteEmParaleloWin.h"
#include "ClienteWin.h"
#include "PastaDeTeste.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using namespace Balanca;
using namespace Balanca::Controle;
using Balanca::Testes::TClienteEmParalelo;

namespace {

constexpr ULONGLONG LimiteDoTeste = 60000;

void CriarIni(const std::string& ACaminho) {
  std::ofstream(std::filesystem::path(ParaLargo(ACaminho))) << "[CONFIG]\r\n";
}

using TResponder = std::function<void(TConexaoWin&, const std::string&)>;

// The tool's side for one client, as a face would drive it: waits on the
// events, takes the client, reads its line, lets AResponder answer, and
// returns the line once the connection is over.
std::string Atender(TCanalWin& ACanal, const TResponder& AResponder) {
  std::unique_ptr<TConexaoWin> conexao;
  std::string pedido;
  const ULONGLONG fim = GetTickCount64() + LimiteDoTeste;
  while (GetTickCount64() < fim) {
    if (WaitForSingleObject(conexao ? conexao->Evento() : ACanal.Evento(), 1000) != WAIT_OBJECT_0)
      continue;
    if (!conexao) {
      conexao = ACanal.Aceitar();
      continue;
    }
    if (!conexao->Continuar())
      return pedido;
    if (auto lido = conexao->TomarPedido()) {
      pedido = *lido;
      AResponder(*conexao, pedido);
    }
  }
  ADD_FAILURE() << "no client came and went within " << LimiteDoTeste << " ms";
  return pedido;
}

// Drives AConexao until what was queued has been written.
void EsperarEnvio(TConexaoWin& AConexao) {
  const ULONGLONG fim = GetTickCount64() + LimiteDoTeste;
  while (AConexao.AEnviar() > 0 && GetTickCount64() < fim) {
    if (WaitForSingleObject(AConexao.Evento(), 1000) == WAIT_OBJECT_0) {
      ASSERT_TRUE(AConexao.Continuar());
    }
  }
  ASSERT_EQ(AConexao.AEnviar(), 0u);
}

class CanalWinTeste : public ::testing::Test {
protected:
  void SetUp() override {
    CriarIni(FIni);
  }
  Testes::TPastaTemporaria FPasta{"balanca-canal"};
  std::string FIni = FPasta.Caminho() + "\\balança caixa.ini";
};

struct TCasoDeResposta {
  const char* Status;
  const char* Texto;
  int Saida;
  bool NaSaidaPadrao;
};

TEST_F(CanalWinTeste, PedidoERespostaComoNoLinux) {
  const TCasoDeResposta casos[] = {
      {"ok", "peso: 2,500 kg\nleitura: 02500\n", SaidaSucesso, true},
      {"ok", "", SaidaSucesso, true},
      {"erro", "Peso inválido: 2,5x.\n", SaidaErroDaBalanca, false},
      {"negado", "o canal de controle só atende o usuário da balança\n", SaidaUsoOuSemBalanca,
       false},
  };
  TCanalWin canal(FIni);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.Status);
    TClienteEmParalelo cliente(FIni, "peso 2,5", std::chrono::seconds(30));
    EXPECT_EQ(Atender(canal, [&](TConexaoWin& AConexao,
                                 const std::string&) { AConexao.Responder(caso.Status, caso.Texto); }),
              "peso 2,5");
    ASSERT_TRUE(cliente.Terminar());
    EXPECT_EQ(cliente.Status(), caso.Saida);
    EXPECT_EQ(caso.NaSaidaPadrao ? cliente.Saida() : cliente.Erros(), caso.Texto);
    EXPECT_EQ(caso.NaSaidaPadrao ? cliente.Erros() : cliente.Saida(), "");
  }
}

TEST_F(CanalWinTeste, TrafegoSegueAlemDoTempoLimiteAteOFim) {
  TCanalWin canal(FIni);
  for (const char* comando : {"trafego", "trafego --json"}) {
    SCOPED_TRACE(comando);
    TClienteEmParalelo cliente(FIni, comando, std::chrono::seconds(1));
    Atender(canal, [](TConexaoWin& AConexao, const std::string&) {
      AConexao.Enviar("ok\n");
      EsperarEnvio(AConexao);
      // Quiet for longer than the limit, which holds only until the first line.
      Sleep(2500);
      AConexao.Enviar("linha 1\n");
      AConexao.Enviar("linha 2\n");
      AConexao.Encerrar();
    });
    ASSERT_TRUE(cliente.Terminar());
    EXPECT_EQ(cliente.Status(), SaidaSucesso);
    EXPECT_EQ(cliente.Saida(), "linha 1\nlinha 2\n");
    EXPECT_EQ(cliente.Erros(), "");
  }
}

TEST_F(CanalWinTeste, UmaRespostaGrandeChegaInteira) {
  std::string grande;
  for (int i = 0; grande.size() < 300000; ++i)
    grande += "linha " + std::to_string(i) + "\n";
  TCanalWin canal(FIni);
  TClienteEmParalelo cliente(FIni, "estado", std::chrono::seconds(30));
  Atender(canal, [&](TConexaoWin& AConexao, const std::string&) {
    AConexao.Responder("ok", grande);
  });
  ASSERT_TRUE(cliente.Terminar());
  EXPECT_EQ(cliente.Status(), SaidaSucesso);
  EXPECT_EQ(cliente.Saida(), grande);
}

TEST_F(CanalWinTeste, SemBalancaOClienteDizQueNenhumaExecuta) {
  std::ostringstream saida, erros;
  EXPECT_EQ(EnviarComandoWin(FIni, "estado", std::chrono::seconds(5), saida, erros),
            SaidaUsoOuSemBalanca);
  EXPECT_EQ(erros.str(), "balanca-controle: nenhuma balança em execução para " +
                             CaminhoCanonicoWin(FIni) + "\n");
  EXPECT_EQ(saida.str(), "");
}

TEST_F(CanalWinTeste, BalancaQueNaoRespondeDaSemRespostaNoPrazo) {
  TCanalWin canal(FIni);
  TClienteEmParalelo cliente(FIni, "estado", std::chrono::seconds(1));
  // Takes the line and answers only once the client has given up and gone:
  // the answer finds nobody, and the connection ends.
  EXPECT_EQ(Atender(canal,
                    [&](TConexaoWin& AConexao, const std::string&) {
                      ASSERT_TRUE(cliente.Terminar());
                      AConexao.Responder("ok", "tarde demais\n");
                    }),
            "estado");
  EXPECT_EQ(cliente.Status(), SaidaSemResposta);
  EXPECT_EQ(cliente.Erros(), "balanca-controle: a balança não respondeu em 1 s (--tempo-limite)\n");
  EXPECT_EQ(cliente.Saida(), "");
}

TEST_F(CanalWinTeste, PedidoLongoDemaisEncerraAConexao) {
  TCanalWin canal(FIni);
  TClienteEmParalelo cliente(FIni, std::string(TConexaoWin::TamanhoMaximoPedido + 10, 'a'),
                             std::chrono::seconds(30));
  bool respondido = false;
  Atender(canal, [&](TConexaoWin&, const std::string&) { respondido = true; });
  EXPECT_FALSE(respondido);
  ASSERT_TRUE(cliente.Terminar());
  EXPECT_EQ(cliente.Status(), SaidaUsoOuSemBalanca);
  EXPECT_EQ(cliente.Erros(), "balanca-controle: a balança fechou o canal sem responder\n");
}

// Every spelling of one file leads to one channel, and the second tool on
// it is refused as on Linux; once the first is gone, the name is free.
TEST_F(CanalWinTeste, SegundaBalancaNoMesmoArquivoRecusada) {
  std::string maiusculas = FIni;
  for (char& c : maiusculas)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  const std::string grafias[] = {
      FIni,
      maiusculas,
      FPasta.Caminho() + "\\.\\outra\\..\\balança caixa.ini",
      FPasta.Caminho() + "/balança caixa.ini",
  };
  {
    TCanalWin primeira(FIni);
    for (const std::string& grafia : grafias) {
      SCOPED_TRACE(grafia);
      EXPECT_EQ(CanalDoArquivo(grafia).Nome, primeira.Canal().Nome);
      try {
        TCanalWin segunda(grafia);
        ADD_FAILURE() << "a second channel on the same file was made";
      } catch (const ECanalOcupado& erro) {
        EXPECT_EQ(std::string(erro.what()),
                  "já há uma balança em execução para " + CaminhoCanonicoWin(FIni));
      }
    }
    // Another file, another channel, beside the first.
    const std::string outro = FPasta.Caminho() + "\\outro.ini";
    EXPECT_NE(CanalDoArquivo(outro).Nome, primeira.Canal().Nome);
    EXPECT_NO_THROW(TCanalWin{outro});
  }
  EXPECT_NO_THROW(TCanalWin{FIni});
}

TEST_F(CanalWinTeste, ArquivoAindaInexistenteTemNomeEstavel) {
  const std::string novo = FPasta.Caminho() + "\\novo.ini";
  const std::string nome = ParaUtf8(CanalDoArquivo(novo).Nome);
  EXPECT_TRUE(nome.starts_with("\\\\.\\pipe\\balanca-virtual-")) << nome;
  EXPECT_EQ(CanalDoArquivo(FPasta.Caminho() + "\\NOVO.INI").Nome, CanalDoArquivo(novo).Nome);
  CriarIni(novo);
  EXPECT_EQ(ParaUtf8(CanalDoArquivo(novo).Nome), nome);
}

// The pipe as a client meets it: one entry in its DACL, this user's.
TEST_F(CanalWinTeste, AcessoSoDoUsuario) {
  TCanalWin canal(FIni);
  HANDLE cano = CreateFileW(canal.Canal().Nome.c_str(), READ_CONTROL | GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(cano, INVALID_HANDLE_VALUE) << TextoDoErroDoSistema(GetLastError());
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descritor = nullptr;
  const DWORD erro = GetSecurityInfo(cano, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, &dacl, nullptr, &descritor);
  CloseHandle(cano);
  ASSERT_EQ(erro, static_cast<DWORD>(ERROR_SUCCESS)) << TextoDoErroDoSistema(erro);
  ASSERT_NE(dacl, nullptr) << "no DACL: everyone may open the pipe";
  EXPECT_EQ(dacl->AceCount, 1);
  void* entrada = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &entrada));
  const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entrada);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  std::vector<BYTE> usuario = SidDoUsuario();
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&ace->SidStart), usuario.data()));
  LocalFree(descritor);
}

} // namespace
