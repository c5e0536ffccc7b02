// A frame sent for a user's act returns only once it has left our end of
// the line: on a pseudo-terminal, once the program at the other end has
// read it. The host's end here is the test's pty master.

#include "AjudaSerial.h"
#include "Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace Balanca;
using namespace Balanca::Testes;
using TRelogio = std::chrono::steady_clock;

namespace {

const std::string QuadroDeSobrepeso = "\x02"
                                      "SSSSS\x03";

class SaidaLida : public testing::Test {
protected:
  void SetUp() override { AbrirComoBalanca(FSerial, FPar.CaminhoDoDispositivo()); }

  TParBloqueante FPar;
  TBlockSerial FSerial;
};

} // namespace

// While the host has not read, the send is still on its way: anyone acting
// next as the host could still purge the frame away or take it for a reply.
TEST_F(SaidaLida, VoltaSoDepoisQueAOutraPontaLeu) {
  FSerial.SetDeadlockTimeout(static_cast<int>(PrazoGeneroso.count()));
  std::atomic<bool> voltou = false;
  auto envio = std::async(std::launch::async, [&] {
    FSerial.EnviarAteSerLido(QuadroDeSobrepeso);
    voltou = true;
  });

  // A send that returned at once would have done so long before this.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(voltou) << "returned before the other end read";
  const auto leitura = TRelogio::now();
  EXPECT_EQ(Hex(FPar.LerAte(QuadroDeSobrepeso.size())), Hex(QuadroDeSobrepeso));

  // The read is the news, not the end of the send limit.
  ASSERT_EQ(envio.wait_until(leitura + PrazoGeneroso / 2), std::future_status::ready);
  envio.get();
  EXPECT_EQ(FSerial.LastError(), 0);
}

// A host that does not read keeps the frame waiting for it; the send gives
// up waiting at its limit without an error, and the frame is still there.
TEST_F(SaidaLida, AOutraPontaQueNaoLeDeixaOQuadroEsperandoSemErro) {
  FSerial.SetDeadlockTimeout(200);
  const auto inicio = TRelogio::now();
  FSerial.EnviarAteSerLido(QuadroDeSobrepeso);
  EXPECT_GE(TRelogio::now() - inicio, 200ms);
  EXPECT_EQ(FSerial.LastError(), 0);
  EXPECT_EQ(Hex(FPar.LerAte(QuadroDeSobrepeso.size())), Hex(QuadroDeSobrepeso));
}
