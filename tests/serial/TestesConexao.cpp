// Opening and closing the port: exclusive use, reopening, and refusing what
// is not a terminal device.

#include "AjudaSerial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Balanca;
using namespace Balanca::Testes;

namespace {

// Bytes pass from the host to the port: it is open and really ours.
void ConfirmarQueRecebe(TBlockSerial& ASerial, TParBloqueante& APar) {
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(APar.Escrever("\x05"));
  EXPECT_EQ(ASerial.RecvPacket(static_cast<int>(PrazoGeneroso.count())), "\x05");
}

} // namespace

// One object goes through open, close, a second close and a new open on the same device. Data is
// passed after each opening, because an active instance alone doesn't show that bytes arrive.
TEST(Conexao, AbreFechaEReabre) {
  TParBloqueante par;
  TBlockSerial serial;
  EXPECT_FALSE(serial.InstanceActive());
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  EXPECT_TRUE(serial.InstanceActive());
  ConfirmarQueRecebe(serial, par);

  serial.CloseSocket();
  EXPECT_FALSE(serial.InstanceActive());
  serial.CloseSocket(); // harmless when closed
  EXPECT_FALSE(serial.InstanceActive());

  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  EXPECT_TRUE(serial.InstanceActive());
  ConfirmarQueRecebe(serial, par);
}

// Exclusive use is checked within the process and from another one, and then its release. The
// order matters: the holder must still receive after both refusals, and only after its CloseSocket
// may the child and then the second object open the port.
TEST(Conexao, SegundoConnectRecusadoEnquantoOPrimeiroTemAPorta) {
  TParBloqueante par;
  TBlockSerial primeiro;
  AbrirComoBalanca(primeiro, par.CaminhoDoDispositivo());

  TBlockSerial segundo;
  segundo.SetRaiseExcept(true);
  const auto erro = ErroDe([&] { segundo.Connect(par.CaminhoDoDispositivo()); });
  ASSERT_TRUE(erro.has_value());
  EXPECT_EQ(erro->ErrorCode(), EBUSY);
  EXPECT_STREQ(
      erro->what(),
      MensagemEsperada("16", "Device or resource busy", par.CaminhoDoDispositivo()).c_str());
  EXPECT_FALSE(segundo.InstanceActive());
  // The child's exit status carries the error code, so EBUSY here means that Connect was refused
  // and not that the child failed, which would give 255 or -1.
  EXPECT_EQ(ResultadoEmOutroProcesso([&] { return TentarAbrir(par.CaminhoDoDispositivo()); }),
            EBUSY)
      << "another process must be refused too, also when it runs as root";

  // The refused attempts took nothing from the holder.
  ConfirmarQueRecebe(primeiro, par);

  primeiro.CloseSocket();
  EXPECT_EQ(ResultadoEmOutroProcesso([&] { return TentarAbrir(par.CaminhoDoDispositivo()); }),
            PortaAberta);
  // The object refused earlier is used again here, so a failed Connect must leave it able to open
  // a port.
  AbrirComoBalanca(segundo, par.CaminhoDoDispositivo());
  ConfirmarQueRecebe(segundo, par);
}

// The kernel's exclusive flag outlives the close on a pty; a user without
// privileges is stopped by it, so it must be cleared when the port is closed.
TEST(Conexao, OutroUsuarioAbreLogoDepoisDoClose) {
  TParBloqueante par;
  // With access open to everyone, file permissions can't be what refuses the other user; what is
  // left to refuse is the exclusive hold.
  ASSERT_EQ(chmod(par.CaminhoDoDispositivo().c_str(), 0666), 0);
  // Differs from PortaAberta, EBUSY and the 255 of an unexpected failure, so the parent can tell a
  // failed change of user from a result of the port.
  constexpr int SemTrocaDeUsuario = 254;
  const auto comoOutroUsuario = [&] {
    // Dropping root can't be undone, so this must run in the child. A test already run without
    // root tries as its own user.
    if (getuid() == 0 && setuid(65534) != 0)
      return SemTrocaDeUsuario;
    return TentarAbrir(par.CaminhoDoDispositivo());
  };

  TBlockSerial serial;
  AbrirComoBalanca(serial, par.CaminhoDoDispositivo());
  const int enquantoAberta = ResultadoEmOutroProcesso(comoOutroUsuario);
  if (enquantoAberta == SemTrocaDeUsuario)
    GTEST_SKIP() << "this machine does not let a test change its user";
  EXPECT_EQ(enquantoAberta, EBUSY);

  serial.CloseSocket();
  EXPECT_EQ(ResultadoEmOutroProcesso(comoOutroUsuario), PortaAberta);
}

// Connecting to a second device must release the first, and a Connect that fails must still
// release the one held before. TentarAbrir shows this from a separate object, which would get an
// error code if the port were still held.
TEST(Conexao, ConnectFechaOQueEstavaAbertoMesmoQuandoFalha) {
  TParBloqueante primeiro, segundo;
  TBlockSerial serial;
  AbrirComoBalanca(serial, primeiro.CaminhoDoDispositivo());
  AbrirComoBalanca(serial, segundo.CaminhoDoDispositivo());
  EXPECT_EQ(TentarAbrir(primeiro.CaminhoDoDispositivo()), PortaAberta)
      << "the first port was left held";
  ConfirmarQueRecebe(serial, segundo);

  EXPECT_TRUE(ErroDe([&] { serial.Connect("/dev/nenhuma-porta-com-este-nome"); }).has_value());
  EXPECT_FALSE(serial.InstanceActive());
  EXPECT_EQ(TentarAbrir(segundo.CaminhoDoDispositivo()), PortaAberta)
      << "a failed Connect left the earlier port held";
}

// Owns a new folder for one test and removes it with all its contents when it goes out of scope,
// also when an ASSERT ends the test early.
class PastaTemporaria {
public:
  PastaTemporaria() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and FCaminho is set
    // from that buffer afterwards.
    std::string modelo = (std::filesystem::temp_directory_path() / "serial-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    FCaminho = modelo;
  }
  ~PastaTemporaria() { std::filesystem::remove_all(FCaminho); }
  std::filesystem::path operator/(const char* ANome) const { return FCaminho / ANome; }

private:
  std::filesystem::path FCaminho;
};

// Gives an empty string when the file can't be opened, so a lost file fails a comparison with
// known content.
std::string ConteudoDe(const std::filesystem::path& ACaminho) {
  std::ifstream arquivo(ACaminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

// What a "PORTAS" entry may lead to by mistake: each refused with its reason
// and the device's name, and left exactly as it was.
TEST(Conexao, RecusaOQueNaoEhTerminalSemEscreverNemTravar) {
  PastaTemporaria pasta;
  const auto arquivo = pasta / "arquivo.txt";
  std::ofstream(arquivo) << "conteudo original";
  const auto subpasta = pasta / "pasta";
  std::filesystem::create_directory(subpasta);
  const auto fila = pasta / "fila";
  ASSERT_EQ(mkfifo(fila.c_str(), 0600), 0);
  // A reader on the FIFO sees anything that might be written into it.
  const int leitorDaFila = open(fila.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitorDaFila, 0);
  const auto inexistente = pasta / "nao-existe";

  // The numbers are the Linux values of errno, written as text because they are compared within
  // the message.
  const struct {
    std::string caminho;
    const char* codigo;
    const char* texto;
  } casos[] = {
      {inexistente.string(), "2", "No such file or directory"},
      {arquivo.string(), "25", "Inappropriate ioctl for device"},
      {fila.string(), "25", "Inappropriate ioctl for device"},
      {"/dev/null", "25", "Inappropriate ioctl for device"},
      {subpasta.string(), "21", "Is a directory"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caminho);
    TBlockSerial serial;
    serial.SetRaiseExcept(true);
    const auto erro = ErroDe([&] { serial.Connect(caso.caminho); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_STREQ(erro->what(), MensagemEsperada(caso.codigo, caso.texto, caso.caminho).c_str());
    // ErrorMessage holds the text and the path without the "Communication error" prefix and code
    // that what() adds.
    EXPECT_EQ(erro->ErrorMessage(), std::string(caso.texto) + " (" + caso.caminho + ")");
    EXPECT_FALSE(serial.InstanceActive());
  }

  // Checked after all the attempts: the file wasn't truncated or changed, the folder is still
  // empty and the missing path wasn't created.
  EXPECT_EQ(ConteudoDe(arquivo), "conteudo original");
  EXPECT_TRUE(std::filesystem::is_empty(subpasta));
  EXPECT_FALSE(std::filesystem::exists(inexistente));
  // On an empty FIFO read gives 0 when no writer is left and -1 when one still has it open, as the
  // descriptor doesn't block; a result of 1 means that a byte was written.
  char byte;
  EXPECT_LE(read(leitorDaFila, &byte, 1), 0) << "something was written into the FIFO";
  close(leitorDaFila);
}

// Each operation runs on a new object that was never connected and must report EBADF. Raising is
// turned on because ErroDe sees nothing but thrown errors.
TEST(Conexao, OperacoesSemPortaAbertaSaoErro) {
  const struct {
    const char* operacao;
    std::function<void(TBlockSerial&)> executar;
  } casos[] = {
      {"Config", [](TBlockSerial& s) { s.Config(9600, 8, 'N', 0, false, false); }},
      {"Purge", [](TBlockSerial& s) { s.Purge(); }},
      {"WaitingData", [](TBlockSerial& s) { s.WaitingData(); }},
      {"RecvPacket", [](TBlockSerial& s) { s.RecvPacket(100); }},
      {"SendString",
       [](TBlockSerial& s) {
         // Split so that the digits after \x02 aren't read as part of the hex escape.
         s.SendString("\x02"
                      "01000\x03");
       }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.operacao);
    TBlockSerial serial;
    serial.SetRaiseExcept(true);
    const auto erro = ErroDe([&] { caso.executar(serial); });
    ASSERT_TRUE(erro.has_value());
    EXPECT_EQ(erro->ErrorCode(), EBADF);
  }
}
