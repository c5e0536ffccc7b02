/*
 * Runs tables of port names through EhPortaDaLista, which accepts or rejects a name, and
 * CaminhoDaPorta, which turns a settings file and a name into the path to open. An empty path
 * means that the name leads nowhere. The fixture tests write their settings files into a temporary
 * folder, and the expected paths show how a [PORTAS] entry takes precedence over the numbered
 * default. Expectations do not stop a loop, so one run reports each failing row.
 */
#include "Ini.h"
#include "PastaTemporaria.h"
#include "Portas.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Balanca;
using namespace TestesSettings;

namespace {

// The whole name has to match: COM10 is in and COM11 is out, and a space at either end or a
// leading zero rejects it. The message quotes the value so that such a space shows.
TEST(EhPortaDaLista, SoOsNomesDaListaSemDistincaoDeCaixa) {
  struct Caso {
    const char* valor;
    bool naLista;
  } casos[] = {
      {"COM1", true},   {"com2", true},   {"Com10", true}, {"cOm5", true},  {"COM11", false},
      {"", false},      {" COM2", false}, {"COM2 ", false}, {"COM", false}, {"COM0", false},
      {"COM02", false}, {"/dev/ttyS1", false}, {"USB0", false},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(EhPortaDaLista(caso.valor), caso.naLista) << "\"" << caso.valor << "\"";
}

class CaminhoDaPortaTeste : public TTesteComPasta {};

// An empty caminho expects no path; the relative-entry test uses the field as a tail to append to
// the folder.
struct TCasoPorta {
  const char* nome;
  const char* caminho;
};

// The number drops by one, so COM10 gives ttyS9, and COM11 still gives ttyS10 although
// EhPortaDaLista refuses it. COM0 would give -1 and so has no path; the long run of nines
// overflows a signed 64-bit integer.
TEST_F(CaminhoDaPortaTeste, SemSecaoPortasCadaCOMnLevaAttySnMenos1) {
  const TCasoPorta casos[] = {
      {"COM1", "/dev/ttyS0"},
      {"com2", "/dev/ttyS1"},
      {"COM10", "/dev/ttyS9"},
      {"COM11", "/dev/ttyS10"},
      {"COM0", ""},
      {"COM01", ""},
      {"COM", ""},
      {"COMx", ""},
      {"COM1x", ""},
      {"COM-1", ""},
      {"COM+1", ""},
      {"COM 1", ""},
      {" COM1", ""},
      {"LPT1", ""},
      {"", ""},
      {"COM99999999999999999999", ""},
  };
  // This file is never created: a missing file must give the same answers as one without [PORTAS],
  // whose COM1 key under [CONFIG] must not count.
  const std::string semArquivo = Caminho("nada.INI");
  const std::string semPortas = Caminho("balanca.INI");
  EscreverBytes(semPortas, "[CONFIG]\nPortaComunicacao=COM2\nCOM1=/dev/errado\n");
  for (const auto& arquivo : {semArquivo, semPortas})
    for (const auto& caso : casos)
      EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), caso.caminho) << caso.nome << " in " << arquivo;
}

TEST_F(CaminhoDaPortaTeste, SecaoPortasEscolheODispositivo) {
  const std::string arquivo = Caminho("balanca.INI");
  // COM1 appears twice and the first entry wins, so /dev/segunda is never expected. The CRLF ends
  // must not leak into the values.
  EscreverBytes(arquivo, "[CONFIG]\r\n"
                         "PortaComunicacao=COM2\r\n"
                         "COM4=/dev/errado\r\n"
                         "[portas]\r\n"
                         "com1 = /dev/ttyUSB0 \r\n"
                         "COM2=\r\n"
                         "Com3=/tmp/balanca/com3\r\n"
                         "LPT1=/dev/lp0\r\n"
                         "; COM5=/dev/comentado\r\n"
                         "COM1=/dev/segunda\r\n");
  const TCasoPorta casos[] = {
      {"COM1", "/dev/ttyUSB0"},      // key without regard to case, value trimmed
      {"COM2", "/dev/ttyS1"},        // an empty value falls back
      {"COM3", "/tmp/balanca/com3"}, // any path will do
      {"com3", "/tmp/balanca/com3"},
      {"COM4", "/dev/ttyS3"}, // entries of other sections do not count
      {"COM5", "/dev/ttyS4"}, // nor do comments
      {"LPT1", "/dev/lp0"},   // a name of one's own, with an entry
      {"LPT2", ""},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), caso.caminho) << caso.nome;
}

TEST_F(CaminhoDaPortaTeste, ArquivoEditadoValeNaProximaChamada) {
  const std::string arquivo = Caminho("balanca.INI");
  EXPECT_EQ(CaminhoDaPorta(arquivo, "COM1"), "/dev/ttyS0");
  EscreverBytes(arquivo, "[PORTAS]\nCOM1=/dev/ttyUSB1\n");
  EXPECT_EQ(CaminhoDaPorta(arquivo, "COM1"), "/dev/ttyUSB1");
  GravarIni(arquivo, SecaoPortas, "COM1", "/dev/ttyUSB2");
  EXPECT_EQ(CaminhoDaPorta(arquivo, "COM1"), "/dev/ttyUSB2");
  GravarIni(arquivo, SecaoConfig, ChavePortaComunicacao, "COM1"); // the choice leaves it alone
  // Comparing the whole file shows that the COM1 line was replaced, not repeated, and that the
  // absent section was added at the end.
  EXPECT_EQ(LerBytes(arquivo), "[PORTAS]\nCOM1=/dev/ttyUSB2\n[CONFIG]\nPortaComunicacao=COM1\n");
  EXPECT_EQ(CaminhoDaPorta(arquivo, "COM1"), "/dev/ttyUSB2");
  std::filesystem::remove(arquivo);
  EXPECT_EQ(CaminhoDaPorta(arquivo, "COM1"), "/dev/ttyS0");
}

// A relative entry means beside the settings file, wherever the program was
// started from; the folder's bytes are kept as they are (Latin-1 here).
TEST_F(CaminhoDaPortaTeste, EntradaRelativaAoLadoDoArquivo) {
  // The literal is split because a hex escape takes in every hex digit after it, and the "a" would
  // become part of \xE7.
  const std::string pasta = Caminho("caix\xE7"
                                    "a 1");
  std::filesystem::create_directory(pasta);
  const std::string arquivo = pasta + "/balanca.INI";
  EscreverBytes(arquivo, "[PORTAS]\nCOM1=portas/balanca\nCOM2=./com2\nCOM3=../acima\n"
                         "COM4=/dev/ttyUSB0\n");
  const TCasoPorta casos[] = {
      {"COM1", "/portas/balanca"},
      {"COM2", "/./com2"},
      {"COM3", "/../acima"},
  };
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  const auto atual = std::filesystem::current_path();
  for (const char* partida : {"/", "/tmp"}) {
    std::filesystem::current_path(partida);
    for (const auto& caso : casos)
      EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), pasta + caso.caminho)
          << caso.nome << " from " << partida;
    EXPECT_EQ(CaminhoDaPorta(arquivo, "COM4"), "/dev/ttyUSB0");
  }
  std::filesystem::current_path(atual);
}

// The ports the tool makes itself: a pty's link is a path like any other,
// beside the settings file; a network address is no path at all.
TEST_F(CaminhoDaPortaTeste, PortasPropriasNoLugarCerto) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[PORTAS]\nCOM1=pty:portas/balanca\nCOM2=pty:/run/b\nCOM3=tcp://:4001\n"
                         "COM4=rfc2217://127.0.0.1:4002\nCOM5=tcp://[::1]:4003\n");
  // Only the part after "pty:" is resolved against the folder, and the prefix stays in the result.
  const struct {
    const char* nome;
    std::string caminho;
  } casos[] = {
      {"COM1", "pty:" + Caminho("portas/balanca")},
      {"COM2", "pty:/run/b"},
      {"COM3", "tcp://:4001"},
      {"COM4", "rfc2217://127.0.0.1:4002"},
      {"COM5", "tcp://[::1]:4003"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(CaminhoDaPorta(arquivo, caso.nome), caso.caminho) << caso.nome;
}

} // namespace
