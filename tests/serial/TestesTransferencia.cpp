// Bytes through an open port: what waits, what is read as one chunk, what is
// discarded, and the time limits of reading and writing.

#include "AjudaSerial.h"
#include "Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

using namespace Balanca;
using namespace Balanca::Testes;
using TRelogio = std::chrono::steady_clock;

namespace {

constexpr int LimiteGeneroso = static_cast<int>(PrazoGeneroso.count());

class Transferencia : public testing::Test {
protected:
  void SetUp() override { AbrirComoBalanca(FSerial, FPar.CaminhoDoDispositivo()); }

  bool EsperarBytesNaPorta(int AQuantos) {
    return EsperarAte([&] { return FSerial.WaitingData() >= AQuantos; });
  }

  TParBloqueante FPar;
  TBlockSerial FSerial;
};

std::string TodosOsValoresDeByte() {
  std::string bytes;
  for (int valor = 0; valor < 256; ++valor)
    bytes += static_cast<char>(valor);
  return bytes;
}

long long MilissegundosDesde(TRelogio::time_point AInicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TRelogio::now() - AInicio).count();
}

} // namespace

// Raw in both directions: no byte is a line end, an interrupt, an XON or an
// end of file for the driver.
TEST_F(Transferencia, TodosOsValoresDeBytePassamIntactosNosDoisSentidos) {
  const std::string bytes = TodosOsValoresDeByte();

  ASSERT_TRUE(FPar.Escrever(bytes));
  std::string recebido;
  EXPECT_TRUE(EsperarAte([&] {
    if (FSerial.WaitingData() > 0)
      recebido += FSerial.RecvPacket(LimiteGeneroso);
    return recebido.size() >= bytes.size();
  }));
  EXPECT_EQ(recebido, bytes);

  // A driver that rewrites bytes still ends with the last one, 0xFF.
  FSerial.SendString(bytes);
  EXPECT_EQ(FPar.LerAte([&](const std::string& ALido) {
    return ALido.size() >= bytes.size() && ALido.back() == bytes.back();
  }),
            bytes);
}

TEST_F(Transferencia, BytesQueEsperamChegamNumSoPedaco) {
  const std::string pedidos = "\x05\x05"
                              "abc\r\n";
  ASSERT_TRUE(FPar.Escrever(pedidos));
  ASSERT_TRUE(EsperarBytesNaPorta(static_cast<int>(pedidos.size())));
  EXPECT_EQ(FSerial.WaitingData(), static_cast<int>(pedidos.size()));
  EXPECT_EQ(FSerial.RecvPacket(100), pedidos);
  EXPECT_EQ(FSerial.WaitingData(), 0);
}

TEST_F(Transferencia, RecvPacketEsperaPeloQueChegaDuranteOPrazo) {
  std::thread host([&] {
    std::this_thread::sleep_for(20ms);
    FPar.Escrever("\x05");
  });
  const std::string recebido = FSerial.RecvPacket(LimiteGeneroso);
  host.join();
  EXPECT_EQ(recebido, "\x05");
}

TEST_F(Transferencia, SemBytesRecvPacketEsgotaOPrazo) {
  const auto inicio = TRelogio::now();
  const auto erro = ErroDe([&] { FSerial.RecvPacket(100); });
  const auto decorridos = MilissegundosDesde(inicio);
  ASSERT_TRUE(erro.has_value());
  EXPECT_STREQ(
      erro->what(),
      MensagemEsperada("110", "Connection timed out", FPar.CaminhoDoDispositivo()).c_str());
  EXPECT_GE(decorridos, 90);
  EXPECT_LT(decorridos, LimiteGeneroso);
  EXPECT_TRUE(FSerial.InstanceActive());
}

TEST_F(Transferencia, PurgeDescartaOQueEspera) {
  ASSERT_TRUE(FPar.Escrever("lixo"));
  ASSERT_TRUE(EsperarBytesNaPorta(4));
  FSerial.Purge();
  EXPECT_EQ(FSerial.WaitingData(), 0);
  ASSERT_TRUE(FPar.Escrever("\x05"));
  EXPECT_EQ(FSerial.RecvPacket(LimiteGeneroso), "\x05");
}

// What the host wrote while the port was closed is kept by the driver; a
// fresh opening must not take it for a new request.
TEST_F(Transferencia, ConnectDescartaOQueOHostEscreveuAntes) {
  FSerial.CloseSocket();
  ASSERT_TRUE(FPar.Escrever("antigo"));
  AbrirComoBalanca(FSerial, FPar.CaminhoDoDispositivo());
  EXPECT_EQ(FSerial.WaitingData(), 0);
  ASSERT_TRUE(FPar.Escrever("\x05"));
  EXPECT_EQ(FSerial.RecvPacket(LimiteGeneroso), "\x05");
}

TEST_F(Transferencia, EscritaEsgotaQuandoOHostNaoLeEAPortaSegueUtil) {
  FSerial.SetDeadlockTimeout(1000);
  // Far more than a pty queue holds, so the host's silence blocks the write.
  const std::string enchimento(4 * 1024 * 1024, 'x');
  const auto inicio = TRelogio::now();
  const auto erro = ErroDe([&] { FSerial.SendString(enchimento); });
  const auto decorridos = MilissegundosDesde(inicio);
  ASSERT_TRUE(erro.has_value());
  EXPECT_STREQ(
      erro->what(),
      MensagemEsperada("110", "Connection timed out", FPar.CaminhoDoDispositivo()).c_str());
  EXPECT_GE(decorridos, 900);
  EXPECT_LT(decorridos, 30000);
  EXPECT_TRUE(FSerial.InstanceActive());

  // The host reads again; the next frame arrives whole after whatever of the
  // filler had already gone out.
  const std::string quadro = "\x02"
                             "01000\x03";
  FSerial.SendString(quadro);
  const std::string lido =
      FPar.LerAte([&](const std::string& ALido) { return ALido.ends_with(quadro); }, PrazoGeneroso);
  ASSERT_TRUE(lido.ends_with(quadro)) << lido.size() << " bytes read";
  const auto antes = lido.substr(0, lido.size() - quadro.size());
  EXPECT_LT(antes.size(), enchimento.size());
  EXPECT_EQ(std::count(antes.begin(), antes.end(), 'x'), static_cast<long>(antes.size()));
}

// For a caller with its own event loop: nothing waits, ever. A read takes
// what waits, up to its limit; a write takes what fits, 0 once the host has
// read nothing for long; giving up discards the rest with the send limit's
// error, and the port goes on.
TEST_F(Transferencia, LerEEscreverSemEsperarEDesistirDaSaida) {
  const auto inicio = TRelogio::now();
  EXPECT_EQ(FSerial.LerOQueHa(4096), "");
  ASSERT_TRUE(FPar.Escrever("\x05\x05\x05"));
  ASSERT_TRUE(EsperarBytesNaPorta(3));
  EXPECT_EQ(FSerial.LerOQueHa(2), "\x05\x05");
  EXPECT_EQ(FSerial.LerOQueHa(4096), "\x05");

  const std::string bloco(4096, 'x');
  std::size_t escritos = 0;
  std::size_t ultimo = 0;
  for (int i = 0; i < 4096 && (i == 0 || ultimo > 0); ++i) {
    ultimo = FSerial.EscreverOQueCabe(bloco);
    escritos += ultimo;
  }
  EXPECT_EQ(ultimo, 0u) << "the host never read, yet " << escritos << " bytes went";
  EXPECT_GT(escritos, 0u);
  EXPECT_LT(MilissegundosDesde(inicio), 30000) << "a call waited";

  const auto erro = ErroDe([&] { FSerial.DesistirDaSaida(); });
  ASSERT_TRUE(erro.has_value());
  EXPECT_STREQ(erro->what(),
               MensagemEsperada("110", "Connection timed out", FPar.CaminhoDoDispositivo()).c_str());
  EXPECT_TRUE(FSerial.InstanceActive());
  const std::string quadro = "\x02"
                             "01000\x03";
  FPar.Descartar();
  ASSERT_TRUE(EsperarAte([&] { return FSerial.EscreverOQueCabe(quadro) == quadro.size(); }));
  EXPECT_TRUE(FPar.LerAte([&](const std::string& ALido) { return ALido.ends_with(quadro); })
                  .ends_with(quadro));
}

// On a pty the host's unread bytes may still wait in the kernel's buffers
// of the other end, which a flush of our output queue empties. A frame is
// sent once it left us: the port's own purges right after it (Purge, the
// close, the next opening) must not take it back before the host reads it.
// The race with the kernel is narrow, so it is run many times.
TEST(FilasDaPorta, QuadroEnviadoChegaMesmoComPurgasLogoDepois) {
  TParBloqueante par(TLadoDoDispositivo::Mantido);
  TBlockSerial serial;
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  serial.SetDeadlockTimeout(1000);
  const std::string quadro = Quadro("01000");
  for (int vez = 0; vez < 2000; ++vez) {
    serial.SendString(quadro);
    if (vez % 2 == 0) {
      serial.Purge();
    } else {
      serial.CloseSocket();
      AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
    }
    ASSERT_EQ(Hex(par.LerAte(quadro.size())), Hex(quadro)) << "frame " << vez;
  }
}
