// The real balanca-consulta.exe on the host's end of the pair (COM2) while
// the test plays the scale on the other end (COM1) through the tool's own
// serial device: the same output and exit statuses as on Linux.

#include "BlockSerial.h"
#include "LadoDoHost.h"
#include "ProcessoWin.h"
#include "Protocolo.h"
#include "TempoDaResposta.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Balanca;
using namespace TestesSerialWin;

namespace {

constexpr DWORD LimiteDoPedido = 20000;
constexpr DWORD LimiteDoPrograma = 60000;

const std::wstring Executavel = AoLadoDoTeste(BALANCA_CONSULTA_RELATIVO);

// Windows ends lines with CR LF; the lines themselves are Linux's.
std::string SemCr(std::string ATexto) {
  for (std::size_t cr; (cr = ATexto.find("\r\n")) != std::string::npos;)
    ATexto.erase(cr, 1);
  return ATexto;
}

TResultado Executar(const std::vector<std::string>& AArgumentos) {
  TProcessoWin consulta(Executavel, AArgumentos);
  return consulta.Aguardar(LimiteDoPrograma);
}

class ConsultaWin : public ::testing::Test {
protected:
  void SetUp() override {
    FBalanca.SetRaiseExcept(true);
    FBalanca.Connect(PortaDaBalanca);
    FBalanca.Config(9600, 8, 'N', 0, false, false);
    FBalanca.SetDeadlockTimeout(1000);
  }

  // Waits for the program's request; the bytes must be one ENQ and nothing
  // else.
  void AguardarPedido() {
    std::string pedido;
    EsperarAte(LimiteDoPedido, [&] {
      if (FBalanca.WaitingData() > 0)
        pedido += FBalanca.RecvPacket(100);
      return !pedido.empty();
    });
    ASSERT_EQ(pedido, "\x05");
  }

  TBlockSerial FBalanca;
};

TEST_F(ConsultaWin, RespostasESaidasComoNoLinux) {
  // Answered requests get a deadline far beyond any delay of a loaded
  // machine; it shows on no line.
  const struct {
    std::string porta;
    std::vector<std::string> opcoes;
    std::vector<std::optional<std::string>> respostas; // none: the scale keeps quiet
    DWORD status;
    std::string saida;
  } casos[] = {
      {"COM2",
       {"--espera", "01000", "--timeout", "20000"},
       {MontarQuadro("01000")},
       0,
       "1: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n"},
      {"\\\\.\\COM2",
       {"--espera=01000", "--timeout=20000"},
       {MontarQuadro("SSSSS")},
       1,
       "1: 02 53 53 53 53 53 03 | sobrepeso | T ms\n"
       "1: diferente do esperado: veio \"SSSSS\", esperado \"01000\"\n"},
      {"com2",
       {"--count", "2", "--interval", "0", "--timeout", "20000"},
       {MontarQuadro("IIIII"), MontarQuadro("01000")},
       0,
       "1: 02 49 49 49 49 49 03 | peso instável | T ms\n"
       "2: 02 30 31 30 30 30 03 | peso 1,000 kg | T ms\n"},
      {"COM2",
       {"--timeout", "500"},
       {std::nullopt},
       1,
       "1: sem resposta em 500 ms | nada recebido\n"},
      // Part of a frame, then nothing: the wait still ends at the deadline.
      {"COM2",
       {"--timeout", "4000"},
       {std::string("\x02"
                    "01")},
       1,
       "1: sem resposta em 4000 ms | recebido: 02 30 31\n"},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> argumentos{caso.porta};
    argumentos.insert(argumentos.end(), caso.opcoes.begin(), caso.opcoes.end());
    const std::string descricao = ::testing::PrintToString(argumentos);
    TProcessoWin consulta(Executavel, argumentos);
    for (const auto& resposta : caso.respostas) {
      AguardarPedido();
      if (resposta)
        FBalanca.SendString(*resposta);
    }
    const TResultado fim = consulta.Aguardar(LimiteDoPrograma);
    EXPECT_EQ(fim.Status, caso.status) << descricao << fim.Erros;
    EXPECT_EQ(Testes::TrocarTempo(SemCr(fim.Saida)), caso.saida) << descricao;
    EXPECT_EQ(fim.Erros, "") << descricao;
    EXPECT_EQ(FBalanca.WaitingData(), 0) << descricao << ": more was asked";
  }
}

TEST(ConsultaWinSemBalanca, SaidaParaUsoEDispositivoInvalido) {
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, pasta), 0u);
  ASSERT_NE(GetTempFileNameW(pasta, L"bal", 0, nome), 0u);
  const std::string arquivo = ParaUtf8(nome);
  const std::string nenhuma = "\\\\.\\BALANCA_NENHUMA";
  const struct {
    std::vector<std::string> argumentos;
    DWORD status;
    std::string inicioDaSaida;
    std::string erros; // whole, or only its start when the line goes on
  } casos[] = {
      {{"--help"}, 0, "uso: balanca-consulta DISPOSITIVO", ""},
      {{"--version"}, 0, "balanca-consulta ", ""},
      {{"COM2", "--vezes", "0"}, 2, "", "balanca-consulta: valor inválido para --vezes: \"0\""},
      {{}, 2, "", "balanca-consulta: falta o dispositivo\nuso: balanca-consulta"},
      {{"COM2", "--count", "0"}, 2, "", "balanca-consulta: valor inválido para --count: \"0\""},
      {{nenhuma},
       2,
       "",
       "balanca-consulta: não foi possível abrir " + nenhuma + ": " +
           TextoDoErroDoSistema(ERROR_FILE_NOT_FOUND) + "\n"},
      // A disk file and the console's NUL open, but are no port.
      {{arquivo},
       2,
       "",
       "balanca-consulta: não foi possível configurar " + arquivo +
           " como porta serial: " + TextoDoErroDoSistema(ERROR_BAD_DEVICE) + "\n"},
      {{"NUL"}, 2, "", "balanca-consulta: não foi possível configurar NUL como porta serial: "},
      // COM3 leads to a device that never exists: Windows does not find the
      // port, Wine opens a handle of no type.
      {{"COM3"}, 2, "", "balanca-consulta: não foi possível "},
  };
  for (const auto& caso : casos) {
    const std::string descricao = ::testing::PrintToString(caso.argumentos);
    const TResultado fim = Executar(caso.argumentos);
    EXPECT_EQ(fim.Status, caso.status) << descricao;
    const std::string saida = SemCr(fim.Saida), erros = SemCr(fim.Erros);
    EXPECT_EQ(saida.substr(0, caso.inicioDaSaida.size()), caso.inicioDaSaida) << descricao;
    EXPECT_EQ(saida.empty(), caso.inicioDaSaida.empty()) << descricao << saida;
    EXPECT_EQ(erros.substr(0, caso.erros.size()), caso.erros) << descricao;
    EXPECT_EQ(erros.empty(), caso.erros.empty()) << descricao << erros;
    const bool soDispositivo = caso.argumentos.size() == 1 && !caso.argumentos[0].starts_with("-");
    if (soDispositivo) {
      EXPECT_NE(erros.find(caso.argumentos[0]), std::string::npos) << "the device is named";
    }
  }
  DeleteFileW(nome);
}

} // namespace
