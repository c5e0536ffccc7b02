/*
 * Works out which files a tool and its client meet at, from the settings file's path and the
 * user's identity. The settings path is made canonical and hashed into a name, a base folder is
 * chosen, and the two are joined into the socket and lock paths. A folder requested at run time is
 * kept in one static string that later calls read, so it has to be set before the location is
 * asked for. Computing a location creates nothing; PrepararPastaPrivada is the step that makes the
 * folder and checks it.
 */
#include "LocalDoControle.h"

#include "HashDoCaminho.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <pwd.h>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Balanca::Controle {

namespace {

namespace fs = std::filesystem;

// Gives an empty string when the path does not resolve, which CaminhoCanonico takes as the cue to
// try its next way. The buffer comes from malloc inside realpath, hence the free.
std::string RealPath(const std::string& ACaminho) {
  char* real = ::realpath(ACaminho.c_str(), nullptr);
  if (!real)
    return {};
  std::string resultado = real;
  std::free(real);
  return resultado;
}

// A folder of this user that no other user can write in: only there can
// nobody else create the channel's name first. Decided from the user alone,
// never from the environment, so that every shell of the user finds the
// same place.
bool EhPastaSoDoUsuario(const std::string& APasta, uid_t AUsuario) {
  // lstat judges a link itself, not its target, so a link is refused as not being a folder. The
  // mask 022 is write permission for group and others: 0755 passes, 0775 does not.
  struct stat info {};
  return ::lstat(APasta.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == AUsuario && (info.st_mode & 022) == 0;
}

std::string PastaPessoal(uid_t AUsuario) {
  std::vector<char> espaco(16384);
  passwd conta{};
  passwd* achada = nullptr;
  // A user with no entry is reported as success with achada null, so both are tested. The strings
  // of the entry live in espaco; the return copies the folder out before that buffer goes.
  if (::getpwuid_r(AUsuario, &conta, espaco.data(), espaco.size(), &achada) != 0 || !achada ||
      !achada->pw_dir || !*achada->pw_dir)
    throw ELocalDoControle("o usuário " + std::to_string(AUsuario) +
                           " não tem pasta pessoal para o canal de controle");
  return achada->pw_dir;
}

std::string& PastaPedida() {
  static std::string pasta;
  return pasta;
}

// --canal, else BALANCA_CANAL, made absolute: the socket's address must not
// depend on the working directory of whoever connects.
std::string PastaExplicita() {
  std::string pasta = PastaPedida();
  // A variable that is set but empty counts as not set.
  if (pasta.empty())
    if (const char* ambiente = std::getenv("BALANCA_CANAL"))
      pasta = ambiente;
  if (pasta.empty())
    return {};
  std::error_code erro;
  const fs::path absoluta = fs::absolute(fs::path(pasta), erro);
  if (erro)
    throw ELocalDoControle("pasta do canal inválida: " + pasta + ": " + erro.message());
  // Normalising keeps a final slash, so "/tmp/canal/" loses it here and "/" alone stays. One
  // folder then has one spelling, and the paths built from it match as text.
  std::string texto = absoluta.lexically_normal().string();
  if (texto.size() > 1 && texto.back() == '/')
    texto.pop_back();
  return texto;
}

std::string PastaBase() {
  if (std::string explicita = PastaExplicita(); !explicita.empty())
    return explicita;
  // The effective user, the same one PrepararPastaPrivada compares the folder's owner with.
  const uid_t usuario = ::geteuid();
  const std::string sessao = "/run/user/" + std::to_string(usuario);
  if (EhPastaSoDoUsuario(sessao, usuario))
    return sessao + "/balanca-virtual";
  std::string pessoal = PastaPessoal(usuario);
  if (pessoal.size() > 1 && pessoal.back() == '/')
    pessoal.pop_back();
  return pessoal + "/.balanca-virtual";
}

} // namespace

// Tries the whole path first, then its folder with the file name put back, and last the absolute
// path as text. The tool and its client must get the same string here, or their hashes differ.
std::string CaminhoCanonico(const std::string& AArquivo) {
  const fs::path absoluto = fs::absolute(fs::path(AArquivo)).lexically_normal();
  if (std::string real = RealPath(absoluto.string()); !real.empty())
    return real;
  if (std::string pasta = RealPath(absoluto.parent_path().string()); !pasta.empty())
    return (fs::path(pasta) / absoluto.filename()).string();
  return absoluto.string();
}

void UsarPastaDoCanal(const std::string& APasta) {
  PastaPedida() = APasta;
}

TLocalDoControle LocalDoControle(const std::string& AArquivoIni) {
  TLocalDoControle local;
  local.ArquivoIni = CaminhoCanonico(AArquivoIni);
  local.Pasta = PastaBase();
  const std::string nome = local.Pasta + "/" + HashDoCaminho(local.ArquivoIni);
  local.Soquete = nome + ".sock";
  local.Trava = nome + ".lock";
  // The size of sun_path includes the closing zero, so a path that just fills it is refused too.
  // On Linux it is 108 bytes; "/", 16 digits and ".sock" take 22, which leaves 85 for the folder.
  if (local.Soquete.size() >= sizeof(sockaddr_un{}.sun_path))
    throw ELocalDoControle("caminho longo demais para o canal de controle: " + local.Soquete +
                           " (a pasta pessoal do usuário é longa demais)");
  return local;
}

// An existing folder is no error at mkdir, since the checks after it apply to old and new alike.
// The mask 077 also refuses reading by others, which is stricter than what EhPastaSoDoUsuario asks
// of the parent.
void PrepararPastaPrivada(const std::string& APasta) {
  if (::mkdir(APasta.c_str(), 0700) != 0 && errno != EEXIST)
    throw ELocalDoControle("não foi possível criar " + APasta + ": " + std::strerror(errno));
  struct stat info {};
  if (::lstat(APasta.c_str(), &info) != 0)
    throw ELocalDoControle("não foi possível ler " + APasta + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    throw ELocalDoControle(APasta + " não é uma pasta só deste usuário (modo 0700)");
}

} // namespace Balanca::Controle
