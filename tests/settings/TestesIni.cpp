/*
 * Checks reading and saving one value of an INI file against real files on disk: the exact bytes
 * after a save, the mode, owner and links around it, and the failures. The typical case writes a
 * file with EscreverBytes in the fixture's folder, reads or saves through the small helpers Ler,
 * RestaurarESalvar and FalhaAoGravar, then compares the file's bytes and often the folder's
 * listing. A file that is missing or cannot be read is expected to read as an empty text, while a
 * save that cannot be done raises EGravacaoIni. Some cases change state of the whole process
 * (umask, current folder, file size limit, a signal's handling) and put it back before they go on.
 * Cases about permission bits run through ComoUsuarioComum and are skipped when it gives no
 * result.
 */
#include "Ini.h"
#include "PastaTemporaria.h"
#include "Portas.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Balanca;
using namespace TestesSettings;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

const std::string Chave(ChavePortaComunicacao);

std::string Ler(const std::string& AArquivo) {
  return LerIni(AArquivo, SecaoConfig, Chave);
}

// The port choice as the window restores it and saves it back.
void RestaurarESalvar(const std::string& AArquivo) {
  // A text that names no port of the list gives index 0, so a missing file ("") or an unknown
  // "COM99" both lead to NomesDasPortas[0], and "COM1" is what gets saved.
  const int ixPorta = IndiceDaPorta(Ler(AArquivo));
  GravarIni(AArquivo, SecaoConfig, Chave, NomesDasPortas[ixPorta]);
}

// Builds the whole message, so that a comparison catches a wrong file name as well as a wrong
// errno. The reason comes from system_category, which keeps the system's own wording out of the
// expected texts.
std::string MensagemEsperada(const std::string& AArquivo, int AErro) {
  return "Não foi possível gravar o arquivo de configuração \"" + AArquivo +
         "\": " + std::system_category().message(AErro);
}

// The message of the EGravacaoIni that the save raises; "" when none.
std::string FalhaAoGravar(const std::string& AArquivo, std::string_view AValor = "COM2") {
  // Only EGravacaoIni is turned into a text. Any other exception passes through and fails the test
  // that called, so "" means that the save returned normally.
  try {
    GravarIni(AArquivo, SecaoConfig, Chave, AValor);
  } catch (const EGravacaoIni& erro) {
    return erro.what();
  }
  return {};
}

mode_t Umask() {
  // The umask can only be learned by setting a new one, so it is set to 0 and put back at once. A
  // file created by another thread between the two calls would get wider permissions than
  // intended.
  mode_t mascara = ::umask(0);
  ::umask(mascara);
  return mascara;
}

class ArquivoIniTeste : public TTesteComPasta {};

// The dot that counts is the last one of the file name alone: the one in the folder "v1.2" is left
// alone, and "app.tar.gz" loses only ".gz". A dot that opens the name starts no extension, so
// ".balanca" gains ".INI" instead of being replaced. A dot at the end is not doubled, and an empty
// path stays empty.
TEST(ArquivoIni, TrocaSoAExtensaoDoNomeDoArquivo) {
  struct Caso {
    const char* executavel;
    const char* esperado;
  } casos[] = {
      {"/opt/balanca/balanca-virtual", "/opt/balanca/balanca-virtual.INI"},
      {"/opt/v1.2/balanca", "/opt/v1.2/balanca.INI"},
      {"/opt/v1.2/balanca.exe", "/opt/v1.2/balanca.INI"},
      {"/x/app.tar.gz", "/x/app.tar.INI"},
      {"/x/app.ini", "/x/app.INI"},
      {"/x/app.", "/x/app.INI"},
      {"/x/.balanca", "/x/.balanca.INI"},
      {"/x/.balanca.bin", "/x/.balanca.INI"},
      {"balanca", "balanca.INI"},
      {"", ""},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(ArquivoIni(caso.executavel), caso.esperado) << caso.executavel;
}

TEST_F(ArquivoIniTeste, AoLadoDoProprioExecutavelQualquerQueSejaAPastaAtual) {
  // The link /proc/self/exe names the running program. Only its folder is used here; the file name
  // is fixed in the expected text, so building the tests under another program name breaks this
  // case.
  const fs::path executavel = fs::read_symlink("/proc/self/exe");
  const std::string esperado = (executavel.parent_path() / "testes_settings.INI").string();
  EXPECT_EQ(ArquivoIni(), esperado);
  const fs::path atual = fs::current_path();
  // The current folder belongs to the whole process. It moves away only for the second call, to
  // show that the answer does not depend on it, and goes back for the tests that follow.
  fs::current_path(FPasta.Caminho());
  EXPECT_EQ(ArquivoIni(), esperado);
  fs::current_path(atual);
}

class LerIniTeste : public TTesteComPasta {};

TEST_F(LerIniTeste, PrimeiraExecucaoCriaOArquivoComCOM1) {
  const std::string arquivo = Caminho("balanca.INI");
  EXPECT_EQ(Ler(arquivo), "");
  EXPECT_FALSE(fs::exists(arquivo)); // reading creates nothing
  RestaurarESalvar(arquivo);
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM1\n");
  // The mode of a newly created file: with a umask of 022 this expects 0666 & ~022 = 0644.
  EXPECT_EQ(Estado(arquivo).st_mode & 07777, 0666 & ~Umask());
  EXPECT_EQ(Ler(arquivo), "COM1");
}

// A new file gets what the user's umask lets through, the umask untouched.
TEST_F(LerIniTeste, ArquivoNovoSegueAUmask) {
  const mode_t original = Umask();
  // Each mask gets a file name of its own (022 is 18 in decimal, hence "novo18.INI"), because only
  // a file that does not exist yet takes its mode from the umask. The expected modes are 0644,
  // 0640, 0600 and 0664.
  for (mode_t mascara : {022, 027, 077, 002}) {
    const std::string arquivo = Caminho("novo" + std::to_string(mascara) + ".INI");
    ::umask(mascara);
    GravarIni(arquivo, SecaoConfig, Chave, "COM1");
    // Must be checked before the original mask goes back, or a save that left the umask changed
    // would go unnoticed.
    EXPECT_EQ(Umask(), mascara);
    ::umask(original);
    EXPECT_EQ(Estado(arquivo).st_mode & 07777, 0666 & ~mascara) << std::oct << mascara;
  }
}

TEST_F(LerIniTeste, NomesSemDistincaoDeCaixa) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[config]\nportacomunicacao=com2\n");
  EXPECT_EQ(Ler(arquivo), "com2");
  EXPECT_EQ(LerIni(arquivo, "CoNfIg", "PORTACOMUNICACAO"), "com2");
  // The save has to find the key by the same caseless comparison as the reading. Otherwise it
  // would add a second [CONFIG] or a second key; here only the value changes and the file's own
  // spelling of both names stays.
  GravarIni(arquivo, SecaoConfig, Chave, "COM2");
  EXPECT_EQ(LerBytes(arquivo), "[config]\nportacomunicacao=COM2\n");
}

// A file as our users bring it: other sections, comments (one at the very
// end, without a line end), blank lines, CRLF, odd bytes, [PORTAS].
struct TCasoArquivoCompleto {
  const char* nome;
  std::string antes;
  std::string depois; // after saving COM3
};

std::vector<TCasoArquivoCompleto> CasosDeArquivoCompleto() {
  const std::string cabeca = "\xEF\xBB\xBF; Settings of the scale\r\n"
                             "\r\n"
                             "[GERAL]\r\n"
                             "Nome = Caixa 1\r\n"
                             "Acentuação=\xE7\xE3o ok\r\n"; // Latin-1 bytes, not UTF-8
  const std::string portas = "[PORTAS]\r\n"
                             "COM1=/dev/ttyUSB0\r\n"
                             "com2 = /tmp/balanca/com2\r\n"
                             "\r\n";
  const std::string fim = "; the end, no line end";
  // With the key present only "com2" is replaced, and the blanks around "=" stay. With the key
  // missing the new line goes right after "Outra=1", before the comment that introduces [PORTAS],
  // so that comment stays next to its section. With the section missing the last line has no end,
  // so a CRLF comes first and then the section. The NUL case needs the s suffix: a plain literal
  // would stop at its first NUL when turned into a std::string.
  return {
      {"key present",
       cabeca + "\r\n[Config]\r\n; chosen port\r\nportaComunicacao = com2\r\nOutra=1\r\n\r\n" +
           portas + fim,
       cabeca + "\r\n[Config]\r\n; chosen port\r\nportaComunicacao = COM3\r\nOutra=1\r\n\r\n" +
           portas + fim},
      {"key missing", cabeca + "[CONFIG]\r\nOutra=1\r\n; about PORTAS\r\n" + portas + fim,
       cabeca + "[CONFIG]\r\nOutra=1\r\nPortaComunicacao=COM3\r\n; about PORTAS\r\n" + portas +
           fim},
      {"section missing", cabeca + portas + fim,
       cabeca + portas + fim + "\r\n[CONFIG]\r\nPortaComunicacao=COM3\r\n"},
      {"NUL bytes", "[A]\nx=\0\0\n[CONFIG]\nPortaComunicacao=\n\0"s,
       "[A]\nx=\0\0\n[CONFIG]\nPortaComunicacao=COM3\n\0"s},
  };
}

TEST_F(LerIniTeste, GravarMantemCadaOutroByte) {
  const std::string arquivo = Caminho("balanca.INI");
  for (const auto& caso : CasosDeArquivoCompleto()) {
    EscreverBytes(arquivo, caso.antes);
    GravarIni(arquivo, SecaoConfig, Chave, "COM3");
    EXPECT_EQ(LerBytes(arquivo), caso.depois) << caso.nome;
    EXPECT_EQ(Ler(arquivo), "COM3") << caso.nome;
    // The NUL case has no [PORTAS] and is left out. In the others the line "com2 =
    // /tmp/balanca/com2" must be found as "COM2" and read without the blanks around "=".
    if (caso.antes.find("[PORTAS]") != std::string::npos) {
      EXPECT_EQ(LerIni(arquivo, SecaoPortas, "COM2"), "/tmp/balanca/com2") << caso.nome;
    }
  }
}

TEST_F(LerIniTeste, SecaoOuChaveRepetidaLidaEGravadaNaPrimeira) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\nA=1\n[config]\nPortaComunicacao=COM5\n");
  EXPECT_EQ(Ler(arquivo), ""); // only the first [CONFIG] counts
  // The first [CONFIG] lacks the key, so the save adds it there, after "A=1", and leaves COM5 in
  // the second section alone. Had it changed COM5 instead, the next reading, which looks only in
  // the first section, would still return an empty text.
  GravarIni(arquivo, SecaoConfig, Chave, "COM3");
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nA=1\nPortaComunicacao=COM3\n[config]\n"
                               "PortaComunicacao=COM5\n");
  EXPECT_EQ(Ler(arquivo), "COM3");

  EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM5\nPortaComunicacao=COM6\n");
  EXPECT_EQ(Ler(arquivo), "COM5");
  GravarIni(arquivo, SecaoConfig, Chave, "COM4");
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM4\nPortaComunicacao=COM6\n");
  EXPECT_EQ(Ler(arquivo), "COM4");
}

TEST_F(LerIniTeste, PermissoesEDonoMantidos) {
  const std::string arquivo = Caminho("balanca.INI");
  // These modes differ from what a new file would get. Under a umask of 022, for example, a
  // replacement file created with 0666 would end up as 0644 and lose the group's write bit of
  // 0664, so the save has to carry the old mode over.
  for (mode_t modo : {0640, 0604, 0600, 0664}) {
    EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM1\n");
    ASSERT_EQ(::chmod(arquivo.c_str(), modo), 0);
    GravarIni(arquivo, SecaoConfig, Chave, "COM2");
    EXPECT_EQ(Estado(arquivo).st_mode & 07777, modo);
    EXPECT_EQ(Ler(arquivo), "COM2");
  }
  if (::geteuid() == 0) { // root saving someone else's file leaves it theirs
    ASSERT_EQ(::chown(arquivo.c_str(), UidNinguem, GidNinguem), 0);
    GravarIni(arquivo, SecaoConfig, Chave, "COM3");
    EXPECT_EQ(Estado(arquivo).st_uid, UidNinguem);
    EXPECT_EQ(Estado(arquivo).st_gid, GidNinguem);
  }
}

TEST_F(LerIniTeste, LigacaoSimbolicaGravadaNoAlvo) {
  fs::create_directory(Caminho("real"));
  const std::string alvo = Caminho("real/balanca.INI");
  const std::string ligacao = Caminho("balanca.INI");
  EscreverBytes(alvo, "; mine\n[CONFIG]\nPortaComunicacao=COM1\n");
  ASSERT_EQ(::chmod(alvo.c_str(), 0640), 0);
  fs::create_symlink("real/balanca.INI", ligacao); // relative to the link's folder
  EXPECT_EQ(Ler(ligacao), "COM1");
  GravarIni(ligacao, SecaoConfig, Chave, "COM2");
  // A save that renamed its new text over the link's own path would turn the link into a plain
  // file and leave COM1 in the target. The link must survive, with its relative text unchanged,
  // and the target's folder must hold no leftover temporary file.
  EXPECT_TRUE(fs::is_symlink(ligacao));
  EXPECT_EQ(fs::read_symlink(ligacao), "real/balanca.INI");
  EXPECT_EQ(LerBytes(alvo), "; mine\n[CONFIG]\nPortaComunicacao=COM2\n");
  EXPECT_EQ(Estado(alvo).st_mode & 07777, 0640u);
  EXPECT_EQ(NomesNaPasta(Caminho("real")), std::vector<std::string>{"balanca.INI"});

  // A link to a file not there yet: the file is created behind it.
  const std::string pendente = Caminho("pendente.INI");
  fs::create_symlink(Caminho("real/novo.INI"), pendente);
  GravarIni(pendente, SecaoConfig, Chave, "COM4");
  EXPECT_TRUE(fs::is_symlink(pendente));
  EXPECT_EQ(LerBytes(Caminho("real/novo.INI")), "[CONFIG]\nPortaComunicacao=COM4\n");
}

// A link another user made in a sticky folder anyone may write (as /tmp) is
// refused, as the kernel's fs.protected_symlinks refuses it, also where the
// kernel's rule is off: root neither writes through it into a file of its
// own, nor creates the file a dangling one names, nor reads through it. The
// user's own links, the folder owner's, and links in any other folder are
// followed as before.
TEST_F(LerIniTeste, LigacaoDeOutroUsuarioEmPastaCompartilhada) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a link to another user";
  // The first row is the refused one, and each other row changes a single condition of it: the
  // link's owner, the folder's owner, the sticky bit, or the write permission for others (01755
  // keeps the sticky bit but lets only the owner write). The field seguida tells whether the link
  // is expected to be followed.
  struct Caso {
    const char* nome;
    mode_t modoDaPasta;
    uid_t donoDaPasta;
    uid_t donoDaLigacao;
    bool seguida;
  } casos[] = {
      {"another user's link, sticky shared folder", 01777, 0, UidNinguem, false},
      {"own link, sticky shared folder", 01777, 0, 0, true},
      {"the folder owner's link, sticky shared folder", 01777, UidNinguem, UidNinguem, true},
      {"another user's link, shared folder without sticky bit", 0777, 0, UidNinguem, true},
      {"another user's link, sticky folder only its owner writes", 01755, 0, UidNinguem, true},
  };
  const std::string original = "[CONFIG]\nPortaComunicacao=COM1\n";
  int i = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string pasta = Caminho("pasta" + std::to_string(++i));
    const std::string alvo = Caminho("alvo" + std::to_string(i) + ".INI");
    const std::string ausente = Caminho("ausente" + std::to_string(i) + ".INI");
    const std::string ligacao = pasta + "/balanca.INI";
    const std::string pendente = pasta + "/pendente.INI";
    fs::create_directory(pasta);
    ASSERT_EQ(::chmod(pasta.c_str(), caso.modoDaPasta), 0);
    ASSERT_EQ(::chown(pasta.c_str(), caso.donoDaPasta, caso.donoDaPasta), 0);
    EscreverBytes(alvo, original);
    // Replacing a file by rename gives it another inode, so comparing this number later also
    // catches a refused save that put back the same bytes.
    const ino_t inode = Estado(alvo).st_ino;
    fs::create_symlink(alvo, ligacao);
    fs::create_symlink(ausente, pendente);
    // The ownership of the link itself is what matters here. Plain chown would follow the link,
    // change the target instead, and fail for pendente, whose target does not exist.
    ASSERT_EQ(::lchown(ligacao.c_str(), caso.donoDaLigacao, caso.donoDaLigacao), 0);
    ASSERT_EQ(::lchown(pendente.c_str(), caso.donoDaLigacao, caso.donoDaLigacao), 0);

    EXPECT_EQ(Ler(ligacao), caso.seguida ? "COM1" : "");
    const std::string falha = FalhaAoGravar(ligacao);
    const std::string falhaPendente = FalhaAoGravar(pendente);
    EXPECT_TRUE(fs::is_symlink(ligacao));
    if (caso.seguida) {
      EXPECT_EQ(falha, "");
      EXPECT_EQ(LerBytes(alvo), "[CONFIG]\nPortaComunicacao=COM2\n");
      EXPECT_EQ(falhaPendente, "");
      EXPECT_TRUE(fs::exists(ausente));
    } else {
      EXPECT_NE(falha.find("owned by another user"), std::string::npos) << falha;
      EXPECT_EQ(LerBytes(alvo), original);
      EXPECT_EQ(Estado(alvo).st_ino, inode);
      EXPECT_NE(falhaPendente.find("owned by another user"), std::string::npos) << falhaPendente;
      EXPECT_FALSE(fs::exists(ausente));
      EXPECT_EQ(NomesNaPasta(pasta), (std::vector<std::string>{"balanca.INI", "pendente.INI"}));
    }
  }
}

// What reading must survive, always as the empty text and leaving the file
// exactly as it was.
class LeituraRuimTeste : public TTesteComPasta {
protected:
  // Uses lstat so that a link is looked at itself, which also works for a loop of links. The bytes
  // are read only from a regular file: reading a FIFO without a writer would block, and /dev/zero
  // has no end. When nothing exists at the path, only the empty result is checked.
  void EsperarVazioSemMudanca(const std::string& AArquivo, const char* ANome) {
    struct stat antes {};
    const bool existe = ::lstat(AArquivo.c_str(), &antes) == 0;
    const std::string bytes = existe && S_ISREG(antes.st_mode) ? LerBytes(AArquivo) : "";
    EXPECT_EQ(Ler(AArquivo), "") << ANome;
    if (!existe)
      return;
    struct stat depois = Estado(AArquivo);
    EXPECT_EQ(depois.st_mtim.tv_sec, antes.st_mtim.tv_sec) << ANome;
    EXPECT_EQ(depois.st_mtim.tv_nsec, antes.st_mtim.tv_nsec) << ANome;
    EXPECT_EQ(depois.st_size, antes.st_size) << ANome;
    if (S_ISREG(antes.st_mode)) {
      EXPECT_EQ(LerBytes(AArquivo), bytes) << ANome;
    }
  }
};

// Damaged settings: the choice reads as no port name of the list (COM1 is
// selected), reading changes nothing, and the save on closing changes or adds
// only the one value; every other byte stays.
TEST_F(LeituraRuimTeste, ConfiguracaoDanificada) {
  const std::string secaoSalva = "[CONFIG]\nPortaComunicacao=COM1\n";
  // An empty depois sends a case to the check at the end of the loop, where the old bytes must
  // come first and the new section after them. The empty file must have its depois filled in,
  // because that check calls back() on the old bytes. "COM\0" and "3" are separate literals
  // because "\03" would be read as one octal escape. In the last row COM99 becomes COM1 and no
  // line end is added.
  struct Caso {
    const char* nome;
    std::string bytes;
    std::string lido;   // what the choice reads as
    std::string depois; // after the save; empty: the section added at the end
  } casos[] = {
      {"binary garbage", Lixo(64 * 1024, 1), "", ""},
      {"NUL bytes", std::string(4096, '\0'), "", ""},
      {"NUL in front of the header", "\0[CONFIG]\nPortaComunicacao=COM2\n"s, "", ""},
      {"NUL inside the value",
       "[CONFIG]\nPortaComunicacao=COM\0"
       "3\n"s,
       "COM\0"
       "3"s,
       secaoSalva},
      {"10 MiB of garbage", Lixo(10u * 1024 * 1024, 2), "", ""},
      {"100 KiB without a line end", std::string(100 * 1024, 'A'), "", ""},
      {"empty file", "", "", secaoSalva},
      {"header without a line", "[CONFIG]", "", secaoSalva},
      {"section without a line end", "x=1\n[CONFIG]\nPortaComunicacao=COM99", "COM99",
       "x=1\n[CONFIG]\nPortaComunicacao=COM1"},
  };
  for (const auto& caso : casos) {
    const std::string arquivo = Caminho("ruim.INI");
    EscreverBytes(arquivo, caso.bytes);
    const struct stat antes = Estado(arquivo);
    EXPECT_EQ(Ler(arquivo), caso.lido) << caso.nome;
    EXPECT_EQ(IndiceDaPorta(caso.lido), 0) << caso.nome;
    const struct stat depoisDeLer = Estado(arquivo);
    // Reading that rewrote the file would show in the inode or the modification time even if the
    // bytes came out the same.
    EXPECT_EQ(depoisDeLer.st_ino, antes.st_ino) << caso.nome;
    EXPECT_EQ(depoisDeLer.st_mtim.tv_nsec, antes.st_mtim.tv_nsec) << caso.nome;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure, and some of
    // them are megabytes long.
    EXPECT_TRUE(LerBytes(arquivo) == caso.bytes) << caso.nome;

    RestaurarESalvar(arquivo);
    const std::string novo = LerBytes(arquivo);
    if (!caso.depois.empty()) {
      EXPECT_EQ(novo, caso.depois) << caso.nome;
      continue;
    }
    // Every old byte stays; only the section with its one value is added,
    // after a line end when the old text had none at its end, with the
    // text's own kind of line end.
    ASSERT_GT(novo.size(), caso.bytes.size()) << caso.nome;
    EXPECT_TRUE(novo.compare(0, caso.bytes.size(), caso.bytes) == 0) << caso.nome;
    std::string acrescimo = novo.substr(caso.bytes.size());
    // The save may follow CRLF line ends it finds in the old text, so the CRs are dropped before
    // comparing. For the 100 KiB of 'A', which has no line end, the addition must then be
    // "\n[CONFIG]\nPortaComunicacao=COM1\n".
    std::erase(acrescimo, '\r');
    EXPECT_EQ(acrescimo, (caso.bytes.back() == '\n' ? "" : "\n") + secaoSalva) << caso.nome;
  }
}

TEST_F(LeituraRuimTeste, UltimaLinhaSemFimLidaInteira) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\r\nPortaComunicacao=COM4");
  EXPECT_EQ(Ler(arquivo), "COM4");
}

TEST_F(LeituraRuimTeste, ArquivoAlemDoLimiteLidoComoVazio) {
  const std::string arquivo = Caminho("enorme.INI");
  EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM2\n");
  EXPECT_EQ(Ler(arquivo), "COM2");
  // The start of the file still holds a valid COM2, so an empty result one byte above the cap can
  // only come from the size and not from the content. Cutting it back to exactly the cap makes
  // COM2 readable again: the limit itself is allowed.
  fs::resize_file(arquivo, TamanhoMaximoDoArquivoIni + 1); // sparse: cheap
  EsperarVazioSemMudanca(arquivo, "above the cap");
  fs::resize_file(arquivo, TamanhoMaximoDoArquivoIni);
  EXPECT_EQ(Ler(arquivo), "COM2") << "at the cap";
}

TEST_F(LeituraRuimTeste, OutrasCoisasNoLugarDoArquivo) {
  fs::create_directory(Caminho("pasta.INI"));
  EsperarVazioSemMudanca(Caminho("pasta.INI"), "a directory");
  // An ordinary open for reading would wait here until some writer came, so a fault in the reading
  // would show as a test that hangs.
  ASSERT_EQ(::mkfifo(Caminho("fila.INI").c_str(), 0644), 0);
  EsperarVazioSemMudanca(Caminho("fila.INI"), "a FIFO without writer");
  fs::create_symlink("/dev/zero", Caminho("zero.INI"));
  EsperarVazioSemMudanca(Caminho("zero.INI"), "an endless device");
  // Each link names the other, so following them never reaches a file and the system gives up with
  // ELOOP.
  fs::create_symlink("ciclo2.INI", Caminho("ciclo1.INI"));
  fs::create_symlink("ciclo1.INI", Caminho("ciclo2.INI"));
  EsperarVazioSemMudanca(Caminho("ciclo1.INI"), "a loop of links");
  EsperarVazioSemMudanca(Caminho("nada/balanca.INI"), "a missing folder");
  EscreverBytes(Caminho("arquivo"), "x");
  EsperarVazioSemMudanca(Caminho("arquivo/balanca.INI"), "a file as the folder");
  EsperarVazioSemMudanca("", "the empty path");
}

TEST_F(LeituraRuimTeste, ArquivoIlegivelLidoComoVazio) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM2\n");
  // Another user must be able to pass through the folder; otherwise the reading would fail because
  // of the folder and not because of the file's own mode.
  ASSERT_EQ(::chmod(FPasta.Caminho().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(arquivo.c_str(), 0), 0);
  // The first function confirms that the file really is unreadable where the second one runs,
  // since root reads it whatever its mode. The added "|" makes an empty reading come back as "|",
  // a text that shows the function ran to its end.
  const auto lido = ComoUsuarioComum([&] { return ::access(arquivo.c_str(), R_OK) != 0; },
                                     [&] { return Ler(arquivo) + "|"; });
  if (!lido)
    GTEST_SKIP() << "cannot make a file unreadable here";
  EXPECT_EQ(*lido, "|");
  ASSERT_EQ(::chmod(arquivo.c_str(), 0644), 0);
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM2\n");
}

TEST_F(LerIniTeste, GravarNoMeioDeDezMiBDeLixo) {
  const std::string arquivo = Caminho("balanca.INI");
  const std::string antes = Lixo(5u * 1024 * 1024, 3);
  const std::string depois = Lixo(5u * 1024 * 1024, 4);
  // The line end added after the first half puts the header at the start of a line, whatever the
  // garbage ends with. The value then sits about 5 MiB into the file, with as much again behind it
  // that must be carried over unchanged.
  EscreverBytes(arquivo, antes + "\n[CONFIG]\nPortaComunicacao=COM1\n" + depois);
  EXPECT_EQ(Ler(arquivo), "COM1");
  GravarIni(arquivo, SecaoConfig, Chave, "COM2");
  EXPECT_TRUE(LerBytes(arquivo) == antes + "\n[CONFIG]\nPortaComunicacao=COM2\n" + depois);
  EXPECT_EQ(Ler(arquivo), "COM2");
}

// A save that cannot be done names the file and the system's reason, and
// leaves the old file and the folder exactly as they were.
class FalhaDeGravacaoTeste : public TTesteComPasta {};

TEST_F(FalhaDeGravacaoTeste, CaminhosImpossiveis) {
  EscreverBytes(Caminho("arquivo"), "not a folder");
  fs::create_directory(Caminho("pasta.INI"));
  fs::create_symlink("ciclo2.INI", Caminho("ciclo1.INI"));
  fs::create_symlink("ciclo1.INI", Caminho("ciclo2.INI"));
  ASSERT_EQ(::mkfifo(Caminho("fila.INI").c_str(), 0644), 0);
  // Each path fails for a reason of its own, prepared above: a file used as a folder, a directory
  // in the file's place, a missing folder, a loop of links, a FIFO and the empty path. The FIFO's
  // reason is a text of the save's own, not a message of the system.
  struct Caso {
    std::string arquivo;
    std::string motivo;
  } casos[] = {
      {Caminho("arquivo/balanca.INI"), std::system_category().message(ENOTDIR)},
      {Caminho("pasta.INI"), std::system_category().message(EISDIR)},
      {Caminho("nada/balanca.INI"), std::system_category().message(ENOENT)},
      {Caminho("ciclo1.INI"), std::system_category().message(ELOOP)},
      {Caminho("fila.INI"), "Not a regular file"},
      {"", std::system_category().message(ENOENT)},
  };
  // Taken after the set-up and before the first save, so an equal listing at the end shows that
  // the failed saves created neither the missing folder nor a temporary file.
  const auto nomes = NomesNaPasta(FPasta.Caminho());
  for (const auto& caso : casos)
    EXPECT_EQ(FalhaAoGravar(caso.arquivo), "Não foi possível gravar o arquivo de configuração \"" +
                                               caso.arquivo + "\": " + caso.motivo);
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), nomes);
  EXPECT_EQ(LerBytes(Caminho("arquivo")), "not a folder");
  EXPECT_TRUE(fs::is_empty(Caminho("pasta.INI")));
}

TEST_F(FalhaDeGravacaoTeste, ValorQueNaoCabeNumaLinha) {
  const std::string arquivo = Caminho("balanca.INI");
  EscreverBytes(arquivo, "[CONFIG]\nPortaComunicacao=COM1\n");
  // Written as it is, this value would end its line early and open a section [OUTRA] in the file.
  // The save must refuse it before anything changes. Only the start of the message is compared,
  // which leaves the wording of the reason free.
  const std::string mensagem = FalhaAoGravar(arquivo, "COM2\n[OUTRA]");
  EXPECT_EQ(
      mensagem.rfind("Não foi possível gravar o arquivo de configuração \"" + arquivo + "\": ", 0),
      0u)
      << mensagem;
  EXPECT_EQ(LerBytes(arquivo), "[CONFIG]\nPortaComunicacao=COM1\n");
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});
}

TEST_F(FalhaDeGravacaoTeste, ArquivoGrandeDemais) {
  const std::string arquivo = Caminho("balanca.INI");
  // This text is exactly as long as the cap allows, so its size alone is no obstacle. It is the
  // text to be added that would push the result over, and this must give the same EFBIG as a file
  // that is already too large.
  const std::string noLimite = Lixo(TamanhoMaximoDoArquivoIni, 5);
  struct Caso {
    const char* nome;
    std::string bytes;
  } casos[] = {
      {"above the cap", Lixo(TamanhoMaximoDoArquivoIni + 1, 6)},
      {"would grow above the cap", noLimite},
  };
  for (const auto& caso : casos) {
    EscreverBytes(arquivo, caso.bytes);
    EXPECT_EQ(FalhaAoGravar(arquivo), MensagemEsperada(arquivo, EFBIG)) << caso.nome;
    EXPECT_TRUE(LerBytes(arquivo) == caso.bytes) << caso.nome;
    EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});
  }
}

TEST_F(FalhaDeGravacaoTeste, FalhaNoMeioDaEscritaRemoveOTemporario) {
  const std::string arquivo = Caminho("balanca.INI");
  const std::string antes = "[CONFIG]\nPortaComunicacao=COM1\n;" + std::string(8192, 'x') + "\n";
  EscreverBytes(arquivo, antes);
  // A file size limit stops the temporary file's write halfway, for root too.
  struct rlimit limite {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limite), 0);
  struct rlimit pequeno = limite;
  // The new text is over 8192 bytes long, so its write cannot get past 4096. Only the soft limit
  // is lowered: the hard one stays, which lets a process without privileges raise the soft limit
  // again afterwards.
  pequeno.rlim_cur = 4096;
  // Going over the limit sends SIGXFSZ, which by default ends the process. With the signal ignored
  // the write fails with EFBIG instead, and the save can report it.
  auto sinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pequeno), 0);
  // Only the message is kept while the limit is in force. The limit and the signal go back before
  // the checks, because the test program's own output to a file would fall under the same limit.
  const std::string mensagem = FalhaAoGravar(arquivo);
  ::setrlimit(RLIMIT_FSIZE, &limite);
  std::signal(SIGXFSZ, sinalAnterior);
  EXPECT_EQ(mensagem, MensagemEsperada(arquivo, EFBIG));
  EXPECT_EQ(LerBytes(arquivo), antes);
  EXPECT_EQ(NomesNaPasta(FPasta.Caminho()), std::vector<std::string>{"balanca.INI"});
}

// Permission bits stop every user but root: the save runs as "nobody" when
// the tests run as root.
class SomenteLeituraTeste : public TTesteComPasta {
protected:
  // The outer folder is opened to passage so that another user can reach the subfolder. When root
  // runs the tests, subfolder and file are given to "nobody", so the owner bits that the tests set
  // are the ones that apply to the save.
  void SetUp() override {
    ASSERT_EQ(::chmod(FPasta.Caminho().c_str(), 0755), 0);
    FSubpasta = Caminho("sub");
    fs::create_directory(FSubpasta);
    FArquivo = FSubpasta + "/balanca.INI";
    EscreverBytes(FArquivo, FConteudo);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(FSubpasta.c_str(), UidNinguem, GidNinguem), 0);
      ASSERT_EQ(::chown(FArquivo.c_str(), UidNinguem, GidNinguem), 0);
    }
  }

  // The save's error message, run where permission bits hold.
  std::optional<std::string> GravarSemPrivilegios(const std::function<bool()>& APreparado) {
    // APreparado states the permissions a test relies on, and the tests skip when the result has
    // no value. A save that succeeds comes back as "<saved>", so success is a visible text and not
    // an empty one.
    return ComoUsuarioComum(APreparado, [this] {
      std::string mensagem = FalhaAoGravar(FArquivo);
      return mensagem.empty() ? std::string("<saved>") : mensagem;
    });
  }

  // The listing matters as much as the bytes: a failed save in a writable subfolder could leave
  // its temporary file beside an untouched balanca.INI.
  void EsperarIntacto() {
    EXPECT_EQ(LerBytes(FArquivo), FConteudo);
    EXPECT_EQ(NomesNaPasta(FSubpasta), std::vector<std::string>{"balanca.INI"});
  }

  const std::string FConteudo = "; kept\r\n[CONFIG]\r\nPortaComunicacao=COM1\r\n";
  std::string FSubpasta, FArquivo;
};

// A writable file in a folder of someone else's (an administrator's file in
// /opt): no temporary file can go beside it, so it is written in place.
TEST_F(SomenteLeituraTeste, PastaSomenteLeituraGravadaNoLugar) {
  // The mode 0646 is one that a new file would hardly get from a usual umask, so finding it again
  // after the save, together with the same inode, shows that the old file was written and not
  // replaced.
  ASSERT_EQ(::chmod(FArquivo.c_str(), 0646), 0);
  ASSERT_EQ(::chmod(FSubpasta.c_str(), 0555), 0);
  const ino_t inode = Estado(FArquivo).st_ino;
  const auto mensagem = GravarSemPrivilegios([this] {
    return ::access(FArquivo.c_str(), W_OK) == 0 && ::access(FSubpasta.c_str(), W_OK) != 0;
  });
  if (!mensagem)
    GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(*mensagem, "<saved>");
  EXPECT_EQ(LerBytes(FArquivo), "; kept\r\n[CONFIG]\r\nPortaComunicacao=COM2\r\n");
  EXPECT_EQ(Estado(FArquivo).st_ino, inode);
  EXPECT_EQ(Estado(FArquivo).st_mode & 07777, 0646u);
  EXPECT_EQ(NomesNaPasta(FSubpasta), std::vector<std::string>{"balanca.INI"});

  // Shorter and longer texts, so that no old byte survives at the end.
  for (const std::string valor : {"C", "/dev/serial/by-id/usb-um-nome-bem-mais-comprido", "COM3"}) {
    // The permissions were already confirmed by the save above, so the precondition is simply
    // true. Going from COM2 to "C" shortens the file by three bytes: without cutting it, the old
    // "2\r\n" would remain as an extra last line.
    const auto gravado = ComoUsuarioComum([] { return true; },
                                          [&] {
                                            GravarIni(FArquivo, SecaoConfig, Chave, valor);
                                            return Ler(FArquivo);
                                          });
    ASSERT_TRUE(gravado);
    EXPECT_EQ(*gravado, valor);
    EXPECT_EQ(LerBytes(FArquivo), "; kept\r\n[CONFIG]\r\nPortaComunicacao=" + valor + "\r\n");
  }
}

// Neither folder nor file may be written: the save fails and changes nothing.
TEST_F(SomenteLeituraTeste, PastaEArquivoSomenteLeitura) {
  ASSERT_EQ(::chmod(FArquivo.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(FSubpasta.c_str(), 0555), 0);
  // Both ways of saving have to be closed: no temporary file can be created in the folder, and the
  // file cannot be opened for writing in place. If either were open, the save could succeed and
  // the case would prove nothing.
  const auto mensagem = GravarSemPrivilegios([this] {
    return ::access(FArquivo.c_str(), W_OK) != 0 && ::access(FSubpasta.c_str(), W_OK) != 0;
  });
  if (!mensagem)
    GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(*mensagem, MensagemEsperada(FArquivo, EACCES));
  EsperarIntacto();
}

TEST_F(SomenteLeituraTeste, ArquivoSomenteLeitura) {
  // The folder is writable: the rename alone would succeed, so only a check
  // of the file itself refuses the save.
  ASSERT_EQ(::chmod(FArquivo.c_str(), 0444), 0);
  // The folder has to be writable here, or this would only repeat the case where both are closed.
  const auto mensagem = GravarSemPrivilegios([this] {
    return ::access(FSubpasta.c_str(), W_OK) == 0 && ::access(FArquivo.c_str(), W_OK) != 0;
  });
  if (!mensagem)
    GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(*mensagem, MensagemEsperada(FArquivo, EACCES));
  EsperarIntacto();
  EXPECT_EQ(Estado(FArquivo).st_mode & 07777, 0444u);
}

TEST_F(SomenteLeituraTeste, SemPrivilegiosGravaQuandoPode) {
  // The same set-up with the bits open saves: the two tests above fail for
  // the permission, not for the way they are run.
  const auto mensagem =
      GravarSemPrivilegios([this] { return ::access(FSubpasta.c_str(), W_OK) == 0; });
  if (!mensagem)
    GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(*mensagem, "<saved>");
  EXPECT_EQ(LerBytes(FArquivo), "; kept\r\n[CONFIG]\r\nPortaComunicacao=COM2\r\n");
}

} // namespace
