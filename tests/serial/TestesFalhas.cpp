// How failures reach the caller: a host that goes away, the quiet mode, and
// the text of the error.

#include "AjudaSerial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace Balanca;
using namespace Balanca::Testes;
using TRelogio = std::chrono::steady_clock;

namespace {

// Checks what a caller of TBlockSerial learns when a port operation fails, with the host's end
// held by the test, which can close it. ErroDe catches the error where failures are raised; in the
// quiet mode they are read from LastError and LastErrorDesc after the call. The tests of a lost
// host open the port first, then close the host, and most of them bound the time or the number of
// calls until the error shows. The message test builds the error by itself, with no port.
constexpr int LimiteGeneroso = static_cast<int>(PrazoGeneroso.count());

// One operation with its arguments already bound, so a single loop can run each against a lost
// host. Results are dropped, as only the error matters there.
struct TOperacao {
  const char* nome;
  std::function<void(TBlockSerial&)> executar;
};

const TOperacao Operacoes[] = {
    {"WaitingData", [](TBlockSerial& s) { s.WaitingData(); }},
    {"RecvPacket", [](TBlockSerial& s) { s.RecvPacket(LimiteGeneroso); }},
    {"SendString",
     [](TBlockSerial& s) {
       s.SendString("\x02"
                    "01000\x03");
     }},
    {"LerOQueHa", [](TBlockSerial& s) { s.LerOQueHa(4096); }},
    {"EscreverOQueCabe",
     [](TBlockSerial& s) {
       s.EscreverOQueCabe("\x02"
                          "01000\x03");
     }},
    {"Purge", [](TBlockSerial& s) { s.Purge(); }},
    {"Config", [](TBlockSerial& s) { s.Config(9600, 8, 'N', 0, false, false); }},
};

} // namespace

TEST(HostAusente, ProximaOperacaoFalhaSemEsperarEAPortaReabreDepois) {
  for (const auto& operacao : Operacoes) {
    SCOPED_TRACE(operacao.nome);
    TBlockSerial serial;
    {
      TParBloqueante par;
      AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
      par.FecharHost();
      const auto inicio = TRelogio::now();
      const auto erro = ErroDe([&] { operacao.executar(serial); });
      ASSERT_TRUE(erro.has_value());
      EXPECT_STREQ(erro->what(),
                   MensagemEsperada("5", "Input/output error", par.CaminhoDoDispositivo()).c_str());
      // RecvPacket gets this same time as its limit, so a call that sat it out would miss the
      // bound.
      EXPECT_LT(TRelogio::now() - inicio, PrazoGeneroso) << "waited for a host that is gone";
      serial.CloseSocket();
      EXPECT_FALSE(serial.InstanceActive());
    }
    // The same serial object goes on to a second device: after CloseSocket nothing of the failure
    // may stay in it that would stop a new opening or a read.
    TParBloqueante outro;
    AbrirComoBalanca(serial, outro.CaminhoDoDispositivo());
    ASSERT_TRUE(outro.Escrever("\x05"));
    EXPECT_EQ(serial.RecvPacket(LimiteGeneroso), "\x05");
  }
}

TEST(HostAusente, QuedaDuranteAEsperaDeRecvPacketEncerraAEspera) {
  TParBloqueante par;
  TBlockSerial serial;
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  // The 20 ms let RecvPacket begin its wait before the host goes. Should the close come first
  // after all, the expected error is still EIO.
  std::thread host([&] {
    std::this_thread::sleep_for(20ms);
    par.FecharHost();
  });
  const auto inicio = TRelogio::now();
  // Three times the bound checked below, so a wait that ran to its own limit cannot pass for one
  // the lost host ended.
  const auto erro = ErroDe([&] { serial.RecvPacket(3 * LimiteGeneroso); });
  // Joined before the first ASSERT, which leaves the test when it fails: destroying a thread that
  // was not joined ends the whole program.
  host.join();
  ASSERT_TRUE(erro.has_value());
  EXPECT_EQ(erro->ErrorCode(), EIO);
  EXPECT_LT(TRelogio::now() - inicio, PrazoGeneroso) << "waited for a host that is gone";
}

TEST(HostAusente, BytesQueEsperavamNaoEscondemAQueda) {
  TParBloqueante par;
  TBlockSerial serial;
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  ASSERT_TRUE(par.Escrever("\x05"));
  ASSERT_TRUE(EsperarAte([&] { return serial.WaitingData() == 1; }));
  par.FecharHost();
  // Whatever the driver still holds, the operations after it must fail.
  EXPECT_TRUE(ErroDe([&] {
                // The waiting byte can use up one of the three calls. The first error raised
                // leaves the loop, and it has to come by the last call.
                for (int i = 0; i < 3; ++i)
                  serial.RecvPacket(LimiteGeneroso);
              }).has_value());
}

TEST(ModoSilencioso, FalhasFicamEmLastErrorSemExcecao) {
  TParBloqueante par;
  TBlockSerial dono; // holds the port in the case that needs it busy
  const std::string porta = par.CaminhoDoDispositivo();
  const std::string inexistente = "/dev/nao-existe-esta-porta";
  const struct {
    const char* situacao;
    std::function<void(TBlockSerial&)> executar;
    int codigo;
    const char* texto;
    std::string dispositivo; // named in the description; none before a Connect
  } casos[] = {
      {"missing device", [&](TBlockSerial& s) { s.Connect(inexistente); }, ENOENT,
       "No such file or directory", inexistente},
      {"port busy",
       [&](TBlockSerial& s) {
         dono.Connect(porta);
         s.Connect(porta);
         // dono outlives the loop, so without this the later cases that connect to the same port
         // would find it busy too.
         dono.CloseSocket();
       },
       EBUSY, "Device or resource busy", porta},
      {"nothing to read",
       [&](TBlockSerial& s) {
         s.Connect(porta);
         EXPECT_EQ(s.RecvPacket(100), "");
       },
       ETIMEDOUT, "Connection timed out", porta},
      {"send on a closed port", [](TBlockSerial& s) { s.SendString("x"); }, EBADF,
       "Bad file descriptor", ""},
      {"bad line setting",
       [&](TBlockSerial& s) {
         s.Connect(porta);
         s.Config(9600, 8, 'Z', 0, false, false);
       },
       EINVAL, "Invalid argument", porta},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.situacao);
    TBlockSerial serial;
    serial.SetRaiseExcept(false);
    EXPECT_NO_THROW(caso.executar(serial));
    EXPECT_EQ(serial.LastError(), caso.codigo);
    // With a device the text is like "Connection timed out (/dev/pts/7)"; with none, the
    // parentheses go as well.
    const std::string esperada = caso.dispositivo.empty()
                                     ? std::string(caso.texto)
                                     : caso.texto + (" (" + caso.dispositivo + ")");
    EXPECT_EQ(serial.LastErrorDesc(), esperada);
  }
}

TEST(ModoSilencioso, HostAusenteDaZeroBytesEErro) {
  TParBloqueante par;
  TBlockSerial serial;
  // Connect alone leaves the object in its starting mode, which this test needs to be the quiet
  // one; AbrirComoBalanca would have failures raised.
  serial.Connect(par.CaminhoDoDispositivo());
  ASSERT_TRUE(serial.InstanceActive());
  par.FecharHost();
  EXPECT_EQ(serial.WaitingData(), 0);
  // Zero bytes is also what an idle line gives, so only the error tells the two apart. It is read
  // before the next operation sets it anew.
  EXPECT_EQ(serial.LastError(), EIO);
  EXPECT_EQ(serial.RecvPacket(LimiteGeneroso), "");
  EXPECT_EQ(serial.LastError(), EIO);
}

TEST(ModoSilencioso, OperacaoBemSucedidaLimpaOErroAnterior) {
  TParBloqueante par;
  TBlockSerial serial;
  serial.Connect(par.CaminhoDoDispositivo());
  // Nothing was written, so this read runs out after 1 ms and leaves the error that the next call
  // must clear.
  serial.RecvPacket(1);
  ASSERT_EQ(serial.LastError(), ETIMEDOUT);
  EXPECT_EQ(serial.WaitingData(), 0);
  EXPECT_EQ(serial.LastError(), 0);
  EXPECT_EQ(serial.LastErrorDesc(), "");
}

// Code and text are taken as given: an unknown 12345 or a negative code is printed like the
// others, and an empty description still leaves the colon and the space.
TEST(MensagemDeErro, CodigoEDescricao) {
  const struct {
    int codigo;
    const char* descricao;
    const char* mensagem;
  } casos[] = {
      {2, "No such file or directory (/dev/ttyS4)",
       "Communication error 2: No such file or directory (/dev/ttyS4)"},
      {110, "Connection timed out (/dev/pts/7)",
       "Communication error 110: Connection timed out (/dev/pts/7)"},
      {12345, "x", "Communication error 12345: x"},
      {-1, "", "Communication error -1: "},
  };
  for (const auto& caso : casos) {
    const ESynaSerError erro(caso.codigo, caso.descricao);
    EXPECT_STREQ(erro.what(), caso.mensagem);
    EXPECT_EQ(erro.ErrorCode(), caso.codigo);
    EXPECT_EQ(erro.ErrorMessage(), caso.descricao);
  }
}
