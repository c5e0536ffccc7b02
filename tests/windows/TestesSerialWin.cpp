// The Win32 serial device on a real pair of pseudo-terminals behind Wine's
// COM ports: the bytes on the wire, the purge, the send limit, the write
// that never waits, the exclusive open and the errors in the system's own
// words.

#include "BlockSerial.h"
#include "LadoDoHost.h"
#include "Protocolo.h"
#include "TextoWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

using namespace Balanca;
using namespace TestesSerialWin;

namespace {

std::string TodosOsBytes() {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return bytes;
}

std::string MensagemEsperada(DWORD ACodigo, const std::string& APorta) {
  return "Communication error " + std::to_string(ACodigo) + ": " + TextoDoErroDoSistema(ACodigo) +
         " (" + APorta + ")";
}

// The port of the scale opened as the window opens it, and the host's end.
class SerialWinTeste : public ::testing::Test {
protected:
  void SetUp() override {
    FHost = std::make_unique<TLadoDoHost>();
    FPorta.SetRaiseExcept(true);
    FPorta.Connect(PortaDaBalanca);
    FPorta.Config(9600, 8, 'N', 0, false, false);
    FPorta.SetDeadlockTimeout(1000);
  }

  // Bytes the host sent, once they all wait in the device's queue.
  std::string ReceberDoHost(std::size_t AQuantos) {
    std::string recebido;
    EsperarAte(20000, [&] {
      if (FPorta.WaitingData() > 0)
        recebido += FPorta.RecvPacket(100);
      return recebido.size() >= AQuantos;
    });
    return recebido;
  }

  std::unique_ptr<TLadoDoHost> FHost;
  TBlockSerial FPorta;
};

TEST_F(SerialWinTeste, QuadroChegaExatoAoHost) {
  EXPECT_TRUE(FPorta.InstanceActive());
  FPorta.SendString(MontarQuadro("01000"));
  EXPECT_EQ(FHost->Ler(7, 20000), "\x02"
                                  "01000\x03");
  FPorta.SendString(MontarQuadro("SSSSS"));
  EXPECT_EQ(FHost->Ler(7, 20000), "\x02SSSSS\x03");
}

TEST_F(SerialWinTeste, TodoByteAtravessaNosDoisSentidos) {
  const std::string bytes = TodosOsBytes();
  FPorta.SendString(bytes);
  EXPECT_EQ(FHost->Ler(bytes.size(), 20000), bytes);
  FHost->Escrever(bytes);
  EXPECT_EQ(ReceberDoHost(bytes.size()), bytes);
}

TEST_F(SerialWinTeste, PedidoLidoComoUmPedaco) {
  FHost->Escrever("\x05");
  ASSERT_TRUE(EsperarAte(20000, [&] { return FPorta.WaitingData() == 1; }));
  EXPECT_EQ(FPorta.RecvPacket(100), "\x05");
  EXPECT_EQ(FPorta.WaitingData(), 0);

  // Everything that waits comes as one chunk.
  FHost->Escrever("\x02"
                  "03000\x03\x05");
  ASSERT_TRUE(EsperarAte(20000, [&] { return FPorta.WaitingData() == 8; }));
  EXPECT_EQ(FPorta.RecvPacket(100), "\x02"
                                    "03000\x03\x05");
}

TEST_F(SerialWinTeste, SemNadaParaLerEsperaEDaTempoEsgotado) {
  const ULONGLONG inicio = GetTickCount64();
  try {
    FPorta.RecvPacket(100);
    FAIL() << "no time-out";
  } catch (const ESynaSerError& erro) {
    EXPECT_EQ(erro.ErrorCode(), static_cast<int>(ERROR_TIMEOUT));
    EXPECT_STREQ(erro.what(), MensagemEsperada(ERROR_TIMEOUT, PortaDaBalanca).c_str());
  }
  EXPECT_GE(GetTickCount64() - inicio, 90u); // it did wait for the host
}

DWORD WINAPI EscreverDepoisDeUmPouco(LPVOID AHost) {
  Sleep(300);
  static_cast<TLadoDoHost*>(AHost)->Escrever("\x05");
  return 0;
}

TEST_F(SerialWinTeste, ByteQueChegaDuranteAEsperaEntregueLogo) {
  const HANDLE escritor =
      CreateThread(nullptr, 0, EscreverDepoisDeUmPouco, FHost.get(), 0, nullptr);
  ASSERT_NE(escritor, nullptr);
  const ULONGLONG inicio = GetTickCount64();
  const std::string recebido = FPorta.RecvPacket(60000);
  const ULONGLONG passou = GetTickCount64() - inicio;
  WaitForSingleObject(escritor, INFINITE);
  CloseHandle(escritor);
  EXPECT_EQ(recebido, "\x05");
  EXPECT_LT(passou, 50000u) << "the read waited out its whole limit";
}

TEST_F(SerialWinTeste, PurgeDescartaOQueOHostMandouAntes) {
  FHost->Escrever("lixo antigo");
  ASSERT_TRUE(EsperarAte(20000, [&] { return FPorta.WaitingData() == 11; }));
  FPorta.Purge();
  EXPECT_EQ(FPorta.WaitingData(), 0);
  FHost->Escrever("\x05");
  EXPECT_EQ(ReceberDoHost(1), "\x05");
}

// A frame is sent once it left us: the port's own purges right after it (a
// Purge, the close, the next opening) must not take it back before the host
// reads it. The race with the pair is narrow, so it is run many times.
TEST_F(SerialWinTeste, QuadroChegaMesmoComPurgasLogoDepois) {
  const std::string quadro = MontarQuadro("01000");
  for (int vez = 0; vez < 300; ++vez) {
    FPorta.SendString(quadro);
    if (vez % 2 == 0) {
      FPorta.Purge();
    } else {
      FPorta.CloseSocket();
      FPorta.Connect(PortaDaBalanca);
      FPorta.Config(9600, 8, 'N', 0, false, false);
    }
    ASSERT_EQ(FHost->Ler(quadro.size(), 20000), quadro) << "frame " << vez;
  }
}

TEST_F(SerialWinTeste, EnvioQueNaoTerminaEmMilMsDaTempoEsgotado) {
  // The host reads nothing: the pair's buffers fill and the write stalls.
  const std::string muito(4u * 1024 * 1024, 'x');
  const ULONGLONG inicio = GetTickCount64();
  try {
    FPorta.SendString(muito);
    FAIL() << "four MiB went through a host that reads nothing";
  } catch (const ESynaSerError& erro) {
    EXPECT_EQ(erro.ErrorCode(), static_cast<int>(ERROR_TIMEOUT));
    EXPECT_STREQ(erro.what(), MensagemEsperada(ERROR_TIMEOUT, PortaDaBalanca).c_str());
  }
  const ULONGLONG passou = GetTickCount64() - inicio;
  EXPECT_GE(passou, 900u);
  EXPECT_LT(passou, 30000u) << "the send limit did not hold";
  EXPECT_TRUE(FPorta.InstanceActive());

  // What had already left the port still reaches the host; once that is
  // read, the port sends again, and nothing of the old write follows.
  const std::string antigo = FHost->LerAteSilencio(1000);
  EXPECT_LT(antigo.size(), muito.size());
  FPorta.SendString(MontarQuadro("00002"));
  EXPECT_EQ(FHost->Ler(7, 20000), "\x02"
                                  "00002\x03");
}

// Bytes whose order shows: no 4 KiB of them repeat.
std::string BytesEmOrdem(std::size_t AQuantos) {
  std::string bytes(AQuantos, '\0');
  for (std::size_t i = 0; i < AQuantos; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

struct TLeituraDoHost {
  TLadoDoHost* Host;
  std::size_t Quantos;
  std::string Lido;
};

DWORD WINAPI LerNoHost(LPVOID ALeitura) {
  auto& leitura = *static_cast<TLeituraDoHost*>(ALeitura);
  leitura.Lido = leitura.Host->Ler(leitura.Quantos, 120000);
  return 0;
}

bool EscritaEmCurso(TBlockSerial& APorta) {
  return WaitForSingleObject(static_cast<HANDLE>(APorta.EventoDaEscrita()), 0) == WAIT_TIMEOUT;
}

// For a caller with an event loop: each call takes what the port takes now
// and returns, the rest going once the event says there is room again, at
// the host's pace; a frame sent the usual way follows all of it.
TEST_F(SerialWinTeste, EscritaSemEsperaSegueOPassoDoHost) {
  const std::string dados = BytesEmOrdem(1024 * 1024);
  const std::string quadro = MontarQuadro("00003");
  TLeituraDoHost leitura{FHost.get(), dados.size() + quadro.size(), {}};
  const HANDLE leitor = CreateThread(nullptr, 0, LerNoHost, &leitura, 0, nullptr);
  ASSERT_NE(leitor, nullptr);
  std::size_t foram = 0;
  while (foram < dados.size()) {
    foram += FPorta.EscreverOQueCabe(std::string_view(dados).substr(foram));
    if (foram < dados.size()) {
      ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(FPorta.EventoDaEscrita()), 60000),
                WAIT_OBJECT_0)
          << "no room after " << foram << " bytes";
    }
  }
  FPorta.SendString(quadro);
  WaitForSingleObject(leitor, INFINITE);
  CloseHandle(leitor);
  EXPECT_EQ(leitura.Lido.size(), leitura.Quantos);
  EXPECT_TRUE(leitura.Lido == dados + quadro) << "the bytes came out of order";
}

// A host that reads nothing: the port stops taking bytes, yet no call
// waits for it, and giving up cancels the write left under way.
TEST_F(SerialWinTeste, EscritaQueOHostNaoLeFicaEmCursoAteDesistir) {
  const std::string dados = BytesEmOrdem(4u * 1024 * 1024);
  std::size_t foram = 0;
  // Each call returns at once, until the pair's buffers are full: then a
  // write stays under way for seconds. A call that took all it was given
  // would have waited for the host.
  while (foram < dados.size()) {
    foram += FPorta.EscreverOQueCabe(std::string_view(dados).substr(foram));
    ASSERT_EQ(FPorta.LastError(), 0);
    if (WaitForSingleObject(static_cast<HANDLE>(FPorta.EventoDaEscrita()), 3000) == WAIT_TIMEOUT)
      break;
  }
  ASSERT_LT(foram, dados.size()) << "four MiB went through a host that reads nothing";
  EXPECT_EQ(FPorta.EscreverOQueCabe(std::string_view(dados).substr(foram)), 0u);
  EXPECT_EQ(FPorta.LastError(), 0);

  try {
    FPorta.DesistirDaSaida();
    FAIL() << "giving up did not fail";
  } catch (const ESynaSerError& erro) {
    EXPECT_EQ(erro.ErrorCode(), static_cast<int>(ERROR_TIMEOUT));
    EXPECT_STREQ(erro.what(), MensagemEsperada(ERROR_TIMEOUT, PortaDaBalanca).c_str());
  }
  EXPECT_FALSE(EscritaEmCurso(FPorta));
  // What had left reaches the host, in order; the write given up does not,
  // and the port sends again.
  const std::string antigo = FHost->LerAteSilencio(1000);
  EXPECT_LT(antigo.size(), foram);
  EXPECT_TRUE(antigo == dados.substr(0, antigo.size())) << "the bytes came out of order";
  const std::string quadro = MontarQuadro("00004");
  EXPECT_EQ(FPorta.EscreverOQueCabe(quadro), quadro.size());
  EXPECT_EQ(FHost->Ler(7, 20000), quadro);
}

TEST_F(SerialWinTeste, SegundaAberturaRecusadaComAMensagemDoSistema) {
  TBlockSerial outra;
  outra.SetRaiseExcept(true);
  for (const std::string& nome : {std::string(PortaDaBalanca), std::string("com1")}) {
    try {
      outra.Connect(nome);
      ADD_FAILURE() << "a second open of a port in use succeeded as " << nome;
    } catch (const ESynaSerError& erro) {
      const DWORD codigo = static_cast<DWORD>(erro.ErrorCode());
      EXPECT_TRUE(codigo == ERROR_ACCESS_DENIED || codigo == ERROR_SHARING_VIOLATION) << codigo;
      EXPECT_STREQ(erro.what(), MensagemEsperada(codigo, nome).c_str());
    }
    EXPECT_FALSE(outra.InstanceActive());
  }

  // The holder still works, and once it lets go the port is free.
  FPorta.SendString(MontarQuadro("00500"));
  EXPECT_EQ(FHost->Ler(7, 20000), "\x02"
                                  "00500\x03");
  FPorta.CloseSocket();
  EXPECT_FALSE(FPorta.InstanceActive());
  outra.Connect(PortaDaBalanca);
  EXPECT_TRUE(outra.InstanceActive());
}

TEST(SerialWin, PortaInexistente) {
  const struct {
    std::string porta;
    std::vector<DWORD> codigos;
  } casos[] = {
      // A device name the system does not have.
      {"\\\\.\\BALANCA_NENHUMA", {ERROR_FILE_NOT_FOUND}},
      // A COM port whose device is missing: Windows does not find it, Wine
      // opens a handle of no type, which is refused as no port.
      {PortaInexistente, {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_DEVICE}},
      {"COM3", {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_DEVICE}},
  };
  for (const auto& caso : casos) {
    TBlockSerial dispositivo;
    dispositivo.SetRaiseExcept(true);
    try {
      dispositivo.Connect(caso.porta);
      ADD_FAILURE() << caso.porta << " opened";
    } catch (const ESynaSerError& erro) {
      const DWORD codigo = static_cast<DWORD>(erro.ErrorCode());
      EXPECT_NE(std::find(caso.codigos.begin(), caso.codigos.end(), codigo), caso.codigos.end())
          << caso.porta << ": " << codigo;
      EXPECT_STREQ(erro.what(), MensagemEsperada(codigo, caso.porta).c_str());
    }
    EXPECT_FALSE(dispositivo.InstanceActive()) << caso.porta;
  }
}

TEST(SerialWin, FalhasGuardadasSemExcecao) {
  const std::string porta = "\\\\.\\BALANCA_NENHUMA";
  TBlockSerial dispositivo;
  dispositivo.Connect(porta);
  EXPECT_FALSE(dispositivo.InstanceActive());
  EXPECT_EQ(dispositivo.LastError(), static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dispositivo.LastErrorDesc(),
            TextoDoErroDoSistema(ERROR_FILE_NOT_FOUND) + " (" + porta + ")");
  EXPECT_EQ(dispositivo.RecvPacket(100), "");
  EXPECT_EQ(dispositivo.LastError(), static_cast<int>(ERROR_INVALID_HANDLE));
}

TEST(SerialWin, PortaFechadaRecusaCadaOperacao) {
  TBlockSerial dispositivo;
  dispositivo.SetRaiseExcept(true);
  EXPECT_THROW(dispositivo.WaitingData(), ESynaSerError);
  EXPECT_THROW(dispositivo.RecvPacket(100), ESynaSerError);
  EXPECT_THROW(dispositivo.SendString("x"), ESynaSerError);
  EXPECT_THROW(dispositivo.Purge(), ESynaSerError);
  EXPECT_THROW(dispositivo.Config(9600, 8, 'N', 0, false, false), ESynaSerError);
  EXPECT_NO_THROW(dispositivo.CloseSocket());
}

// Another program finds the port as it was before the scale used it: the
// line settings and time-outs go back at the close. Between two handles on a
// pseudo-terminal Wine keeps the speed and the stop bits (not the character
// size, the parity or the time-outs), so those two tell.
TEST(SerialWin, PortaDevolvidaComoFoiEncontrada) {
  const auto abrir = [] {
    return CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE outro = abrir();
  ASSERT_NE(outro, INVALID_HANDLE_VALUE) << TextoDoErroDoSistema(GetLastError());
  DCB antes{};
  antes.DCBlength = sizeof antes;
  ASSERT_TRUE(GetCommState(outro, &antes));
  antes.BaudRate = 1200;
  antes.ByteSize = 7;
  antes.Parity = EVENPARITY;
  antes.StopBits = TWOSTOPBITS;
  ASSERT_TRUE(SetCommState(outro, &antes));
  COMMTIMEOUTS limitesAntes{MAXDWORD, 0, 0, 0, 250};
  ASSERT_TRUE(SetCommTimeouts(outro, &limitesAntes));
  CloseHandle(outro);

  {
    TBlockSerial porta;
    porta.SetRaiseExcept(true);
    porta.Connect(PortaDaBalanca);
    porta.Config(9600, 8, 'N', 0, false, false);
    porta.SendString(MontarQuadro("01000"));
  }

  outro = abrir();
  ASSERT_NE(outro, INVALID_HANDLE_VALUE) << TextoDoErroDoSistema(GetLastError());
  DCB depois{};
  depois.DCBlength = sizeof depois;
  ASSERT_TRUE(GetCommState(outro, &depois));
  EXPECT_EQ(depois.BaudRate, 1200u);
  EXPECT_EQ(depois.StopBits, TWOSTOPBITS);
  CloseHandle(outro);
}

TEST_F(SerialWinTeste, ConfiguracaoQueAPortaNaoAceita) {
  const struct {
    int baud, bits;
    char paridade;
    int stop;
  } casos[] = {{9601, 8, 'N', 0},
               {9600, 9, 'N', 0},
               {9600, 4, 'N', 0},
               {9600, 8, 'X', 0},
               {9600, 8, 'N', 1}};
  for (const auto& caso : casos) {
    try {
      FPorta.Config(caso.baud, caso.bits, caso.paridade, caso.stop, false, false);
      ADD_FAILURE() << caso.baud << " " << caso.bits << caso.paridade << caso.stop;
    } catch (const ESynaSerError& erro) {
      EXPECT_EQ(erro.ErrorCode(), static_cast<int>(ERROR_INVALID_PARAMETER));
    }
  }
  // The port keeps working with its settings.
  FPorta.SendString(MontarQuadro("00001"));
  EXPECT_EQ(FHost->Ler(7, 20000), "\x02"
                                  "00001\x03");
}

TEST(SerialWin, ArquivoComumNaoEPorta) {
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, pasta), 0u);
  ASSERT_NE(GetTempFileNameW(pasta, L"bal", 0, nome), 0u);
  const std::string arquivo = ParaUtf8(nome);
  TBlockSerial dispositivo;
  dispositivo.SetRaiseExcept(true);
  try {
    dispositivo.Connect(arquivo);
    ADD_FAILURE() << "a disk file opened as a port";
  } catch (const ESynaSerError& erro) {
    EXPECT_EQ(erro.ErrorCode(), static_cast<int>(ERROR_BAD_DEVICE));
  }
  EXPECT_FALSE(dispositivo.InstanceActive());
  WIN32_FILE_ATTRIBUTE_DATA dados{};
  ASSERT_TRUE(GetFileAttributesExW(nome, GetFileExInfoStandard, &dados));
  EXPECT_EQ(dados.nFileSizeLow, 0u); // untouched
  DeleteFileW(nome);
}

} // namespace
