// The modem-line calls on the pair's pseudo-terminals. Bare, Wine gets
// ERROR_NOT_SUPPORTED from them (it asks the kernel, and a pty has no modem
// lines) and an overlapped WaitCommEvent often ends aborted; under
// balanca-host they work as on a port wired to a scale. scripts/windows.sh
// runs the serial tests under it and says so in BALANCA_SOB_O_LANCADOR.

#include "LadoDoHost.h"

#include <gtest/gtest.h>

using namespace TestesSerialWin;

namespace {

bool SobOLancador() {
  return GetEnvironmentVariableW(L"BALANCA_SOB_O_LANCADOR", nullptr, 0) != 0;
}

class LinhasDeModemWin : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SobOLancador())
      GTEST_SKIP() << "only under balanca-host (scripts/windows.sh)";
    FPorta = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(FPorta, INVALID_HANDLE_VALUE) << GetLastError();
  }

  void TearDown() override {
    if (FPorta != INVALID_HANDLE_VALUE)
      CloseHandle(FPorta);
  }

  HANDLE FPorta = INVALID_HANDLE_VALUE;
};

TEST_F(LinhasDeModemWin, DtrRtsEEstadoDoModemFuncionam) {
  for (const DWORD funcao : {SETDTR, SETRTS, CLRDTR, CLRRTS, SETDTR, SETRTS})
    EXPECT_TRUE(EscapeCommFunction(FPorta, funcao)) << funcao << ": error " << GetLastError();
  DWORD estado = 0;
  ASSERT_TRUE(GetCommModemStatus(FPorta, &estado)) << "error " << GetLastError();
  // A powered scale on a null-modem cable: DSR, CTS and carrier up.
  constexpr DWORD Ligadas = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
  EXPECT_EQ(estado & Ligadas, Ligadas) << std::hex << estado;
}

// The wait a host makes for bytes; bare under Wine it ends aborted (error
// 995) in most runs, so a few rounds prove it holds.
TEST_F(LinhasDeModemWin, EsperaPorBytesTerminaComOsBytes) {
  TLadoDoHost host;
  ASSERT_TRUE(SetCommMask(FPorta, EV_RXCHAR)) << GetLastError();
  OVERLAPPED espera{};
  espera.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(espera.hEvent, nullptr);
  for (int vez = 0; vez < 5; ++vez) {
    ASSERT_TRUE(PurgeComm(FPorta, PURGE_RXCLEAR));
    ResetEvent(espera.hEvent);
    DWORD eventos = 0;
    if (!WaitCommEvent(FPorta, &eventos, &espera)) {
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING)) << "round " << vez;
      host.Escrever("\x05");
      ASSERT_EQ(WaitForSingleObject(espera.hEvent, 20000), WAIT_OBJECT_0) << "round " << vez;
      DWORD nada = 0;
      ASSERT_TRUE(GetOverlappedResult(FPorta, &espera, &nada, FALSE))
          << "round " << vez << ": error " << GetLastError();
    }
    EXPECT_EQ(eventos & EV_RXCHAR, static_cast<DWORD>(EV_RXCHAR)) << "round " << vez;
  }
  CloseHandle(espera.hEvent);
}

} // namespace
