// The word that bytes wait, which immediate replies watch, on the scale's
// device as the window opens it and the pair's port under balanca-host
// (bare, Wine ends an overlapped WaitCommEvent aborted): its event is
// signalled while bytes wait and not otherwise, and it goes away in the
// middle of a wait without hanging.

#include "AvisoDeBytesWin.h"
#include "BlockSerial.h"
#include "LadoDoHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Balanca;
using namespace TestesSerialWin;

namespace {

bool SobOLancador() {
  return GetEnvironmentVariableW(L"BALANCA_SOB_O_LANCADOR", nullptr, 0) != 0;
}

// Long enough for any arrival to have shown on a loaded machine; only used
// where the event must stay clear, so a slow machine cannot fail it.
constexpr DWORD Quieto = 300;
constexpr DWORD Generoso = 20000;

bool Sinalizado(HANDLE AEvento, DWORD AMilissegundos) {
  return WaitForSingleObject(AEvento, AMilissegundos) == WAIT_OBJECT_0;
}

DWORD WINAPI Destruir(LPVOID AAviso) {
  delete static_cast<TAvisoDeBytesWin*>(AAviso);
  return 0;
}

class AvisoDeBytesWin : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SobOLancador())
      GTEST_SKIP() << "only under balanca-host (scripts/windows.sh)";
    FHost = std::make_unique<TLadoDoHost>();
    FPorta.SetRaiseExcept(true);
    FPorta.Connect(PortaDaBalanca);
    FPorta.Config(9600, 8, 'N', 0, false, false);
  }

  HANDLE Handle() { return static_cast<HANDLE>(FPorta.HandleDaPorta()); }

  // What the monitor does when the event tells: takes every byte waiting.
  std::string Tomar(std::size_t AQuantos) {
    std::string dados;
    EsperarAte(Generoso, [&] {
      if (FPorta.WaitingData() > 0)
        dados += FPorta.RecvPacket(100);
      return dados.size() >= AQuantos;
    });
    return dados;
  }

  std::unique_ptr<TLadoDoHost> FHost;
  TBlockSerial FPorta;
};

TEST_F(AvisoDeBytesWin, SemBytesNaoSinaliza) {
  TAvisoDeBytesWin aviso(Handle());
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_FALSE(Sinalizado(aviso.Evento(), Quieto));
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_FALSE(Sinalizado(aviso.Evento(), Quieto));
}

TEST_F(AvisoDeBytesWin, BytesQueJaEsperamSinalizamLogo) {
  FHost->Escrever("\x05\x05");
  ASSERT_TRUE(EsperarAte(Generoso, [&] { return FPorta.WaitingData() == 2; }));
  TAvisoDeBytesWin aviso(Handle());
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_TRUE(Sinalizado(aviso.Evento(), 0));
  // Still unread: it still tells.
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_TRUE(Sinalizado(aviso.Evento(), 0));
  EXPECT_EQ(Tomar(2), "\x05\x05");
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_FALSE(Sinalizado(aviso.Evento(), Quieto));
}

// Each round starts from an empty queue and a wait under way; bytes that
// come then signal it, and taking them clears it.
TEST_F(AvisoDeBytesWin, BytesQueChegamSinalizamETomadosLimpam) {
  TAvisoDeBytesWin aviso(Handle());
  ASSERT_EQ(aviso.Rearmar(), 0u);
  for (int vez = 0; vez < 5; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_FALSE(Sinalizado(aviso.Evento(), 0));
    FHost->Escrever("\x05");
    ASSERT_TRUE(Sinalizado(aviso.Evento(), Generoso));
    EXPECT_EQ(Tomar(1), "\x05");
    ASSERT_EQ(aviso.Rearmar(), 0u);
    EXPECT_FALSE(Sinalizado(aviso.Evento(), Quieto));
  }
}

// Bytes that come after the last read and before the wait is begun again
// are not lost to the new wait.
TEST_F(AvisoDeBytesWin, BytesEntreALeituraEONovoInicioSinalizam) {
  TAvisoDeBytesWin aviso(Handle());
  ASSERT_EQ(aviso.Rearmar(), 0u);
  FHost->Escrever("\x05");
  ASSERT_TRUE(Sinalizado(aviso.Evento(), Generoso));
  EXPECT_EQ(Tomar(1), "\x05");
  FHost->Escrever("\x05");
  ASSERT_TRUE(EsperarAte(Generoso, [&] { return FPorta.WaitingData() == 1; }));
  ASSERT_EQ(aviso.Rearmar(), 0u);
  EXPECT_TRUE(Sinalizado(aviso.Evento(), 0));
}

// Destroyed with a wait under way, in a thread of its own so that a hang
// shows as a failure (the destructor gives up on a wait that does not end
// only after a minute); the port then serves a new one, and closes.
TEST_F(AvisoDeBytesWin, DestruidoDuranteAEsperaNaoTrava) {
  for (int vez = 0; vez < 3; ++vez) {
    SCOPED_TRACE(vez);
    auto* aviso = new TAvisoDeBytesWin(Handle());
    ASSERT_EQ(aviso->Rearmar(), 0u);
    ASSERT_FALSE(Sinalizado(aviso->Evento(), Quieto));
    const HANDLE destruidor = CreateThread(nullptr, 0, Destruir, aviso, 0, nullptr);
    ASSERT_NE(destruidor, nullptr);
    const DWORD fim = WaitForSingleObject(destruidor, Generoso);
    CloseHandle(destruidor);
    ASSERT_EQ(fim, WAIT_OBJECT_0) << "the destructor hangs";
  }
  TAvisoDeBytesWin outro(Handle());
  ASSERT_EQ(outro.Rearmar(), 0u);
  FHost->Escrever("\x05");
  EXPECT_TRUE(Sinalizado(outro.Evento(), Generoso));
}

TEST_F(AvisoDeBytesWin, PortaFechadaDaOErroDoSistema) {
  TBlockSerial fechada;
  TAvisoDeBytesWin aviso(static_cast<HANDLE>(fechada.HandleDaPorta()));
  EXPECT_NE(aviso.Rearmar(), 0u);
}

} // namespace
