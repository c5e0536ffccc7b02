// The wait for bytes that immediate replies use, on the pair's port under
// balanca-host (bare, Wine ends an overlapped WaitCommEvent aborted): it
// ends as bytes arrive, at once when they already wait, and at its limit
// when none come.

#include "EsperaPorBytesWin.h"
#include "LadoDoHost.h"

#include <gtest/gtest.h>

using namespace Balanca;
using namespace TestesSerialWin;

namespace {

bool SobOLancador() {
  return GetEnvironmentVariableW(L"BALANCA_SOB_O_LANCADOR", nullptr, 0) != 0;
}

DWORD WINAPI EscreverDepoisDeUmPouco(LPVOID AHost) {
  Sleep(300);
  static_cast<TLadoDoHost*>(AHost)->Escrever("\x05");
  return 0;
}

class EsperaPorBytesWin : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SobOLancador())
      GTEST_SKIP() << "only under balanca-host (scripts/windows.sh)";
    FPorta = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(FPorta, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(PurgeComm(FPorta, PURGE_RXCLEAR | PURGE_TXCLEAR));
  }

  void TearDown() override {
    if (FPorta != INVALID_HANDLE_VALUE)
      CloseHandle(FPorta);
  }

  // Whether bytes came within AMilissegundos, and how long it took.
  bool Esperar(TEsperaPorBytesWin& AEspera, DWORD AMilissegundos, ULONGLONG& APassou) {
    const ULONGLONG inicio = GetTickCount64();
    bool chegaram = false;
    const DWORD erro = AEspera.Esperar(AMilissegundos, chegaram);
    APassou = GetTickCount64() - inicio;
    EXPECT_EQ(erro, 0u);
    return chegaram;
  }

  TLadoDoHost FHost;
  HANDLE FPorta = INVALID_HANDLE_VALUE;
};

TEST_F(EsperaPorBytesWin, SemBytesEsperaOLimite) {
  TEsperaPorBytesWin espera(FPorta);
  ULONGLONG passou = 0;
  EXPECT_FALSE(Esperar(espera, 300, passou));
  EXPECT_GE(passou, 250u) << "it did not wait";
  // A wait left under way by the time-out serves the next call.
  EXPECT_FALSE(Esperar(espera, 300, passou));
  EXPECT_GE(passou, 250u) << "it did not wait";
}

TEST_F(EsperaPorBytesWin, ByteQueChegaDuranteAEsperaAEncerra) {
  TEsperaPorBytesWin espera(FPorta);
  // Each round starts from an empty queue, with a wait of the round before
  // possibly still under way.
  for (int vez = 0; vez < 5; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_TRUE(PurgeComm(FPorta, PURGE_RXCLEAR));
    const HANDLE escritor = CreateThread(nullptr, 0, EscreverDepoisDeUmPouco, &FHost, 0, nullptr);
    ASSERT_NE(escritor, nullptr);
    ULONGLONG passou = 0;
    EXPECT_TRUE(Esperar(espera, 60000, passou));
    WaitForSingleObject(escritor, INFINITE);
    CloseHandle(escritor);
    EXPECT_LT(passou, 50000u) << "the wait ran out its whole limit";
  }
}

TEST_F(EsperaPorBytesWin, BytesQueJaEsperamEncerramLogo) {
  FHost.Escrever("\x05\x05");
  TEsperaPorBytesWin espera(FPorta);
  ULONGLONG passou = 0;
  ASSERT_TRUE(Esperar(espera, 60000, passou));
  // Still there, unread: every wait ends at once, with no time left too.
  EXPECT_TRUE(Esperar(espera, 60000, passou));
  EXPECT_LT(passou, 50000u);
  EXPECT_TRUE(Esperar(espera, 0, passou));
}

} // namespace
