/*
 * Gives a save its turn in a folder and a temporary file of its own, and clears away those that
 * dead saves left. Two advisory flock locks work together: the one on the folder makes savers take
 * turns, the one on each temporary file marks it as in use. Cleaning needs the turn first, then
 * tells live from dead by trying the file's lock.
 */
#include "Temporario.h"

#include <chrono>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace Balanca {

namespace {

constexpr std::string_view Alfabeto =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t LetrasAleatorias = 6;

// A settings file name can be as long as NAME_MAX; its temporary file's must
// fit too.
std::string PrefixoDoTemporario(const std::string& ANome) {
  return "." + ANome.substr(0, 200) + ".";
}

// Only the exact shape matches: for the prefix ".a.INI." (7 bytes) an entry must have 13 bytes and
// end in six characters of Alfabeto, so ".a.INI.bak" is left alone.
bool EhTemporarioDe(std::string_view AEntrada, const std::string& APrefixo) {
  if (AEntrada.size() != APrefixo.size() + LetrasAleatorias || !AEntrada.starts_with(APrefixo))
    return false;
  return AEntrada.substr(APrefixo.size()).find_first_not_of(Alfabeto) == std::string_view::npos;
}

std::string LetrasAoAcaso() {
  static thread_local std::mt19937 gerador{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letra(0, Alfabeto.size() - 1);
  std::string letras(LetrasAleatorias, ' ');
  for (char& c : letras)
    c = Alfabeto[letra(gerador)];
  return letras;
}

bool MesmoArquivo(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

} // namespace

TVezNaPasta::TVezNaPasta(const std::string& APasta)
    : FPasta(::open(APasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (FPasta.Fd() < 0)
    return;
  // Another saver holds it for the few milliseconds of its save.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(FObtida = ::flock(FPasta.Fd(), LOCK_EX | LOCK_NB) == 0)) {
    // A busy lock or an interrupted call is retried every 2 ms until 5 s have passed; another
    // error gives up at once. FObtida is then false, which RemoverTemporariosAbandonados checks
    // before it touches anything.
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= prazo)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TArquivoTemporario::TArquivoTemporario(TDescritor AArquivo, std::string ACaminho)
    : FArquivo(std::move(AArquivo)), FCaminho(std::move(ACaminho)) {}

TArquivoTemporario::TArquivoTemporario(TArquivoTemporario&& AOutro) noexcept
    : FArquivo(std::move(AOutro.FArquivo)), FCaminho(std::move(AOutro.FCaminho)) {
  // An empty path tells the destructor that there is nothing to remove, and a moved-from string is
  // not guaranteed to be empty.
  AOutro.FCaminho.clear();
}

TArquivoTemporario::~TArquivoTemporario() {
  // Once the file has been renamed, its temporary name is gone or may belong to another file, so
  // the name is removed only while it still leads to the open one.
  if (!FCaminho.empty() && AindaNoLugar())
    ::unlink(FCaminho.c_str());
}

// O_EXCL, not chance, makes the name unique: a taken one only costs another draw, up to 100
// attempts.
TArquivoTemporario TArquivoTemporario::Criar(const std::string& APasta, const std::string& ANome,
                                             int AModo, int& AErro) {
  const std::string prefixo = APasta + "/" + PrefixoDoTemporario(ANome);
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    std::string caminho = prefixo + LetrasAoAcaso();
    // The mode goes to open, so that the system applies the umask (and a
    // default ACL): reading the umask would mean changing it, for every
    // thread of the process.
    TDescritor arquivo(::open(caminho.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(AModo)));
    if (arquivo.Fd() < 0) {
      if (errno == EEXIST)
        continue;
      AErro = errno;
      return TArquivoTemporario(TDescritor(), std::string());
    }
    if (::flock(arquivo.Fd(), LOCK_EX | LOCK_NB) != 0)
      continue; // a cleaner took it in the instant before our lock; it goes
    AErro = 0;
    return TArquivoTemporario(std::move(arquivo), std::move(caminho));
  }
  AErro = EEXIST;
  return TArquivoTemporario(TDescritor(), std::string());
}

bool TArquivoTemporario::AindaNoLugar() const {
  struct stat nome, aberto;
  return FArquivo.Fd() >= 0 && ::lstat(FCaminho.c_str(), &nome) == 0 &&
         ::fstat(FArquivo.Fd(), &aberto) == 0 && MesmoArquivo(nome, aberto);
}

void RemoverTemporariosAbandonados(const TVezNaPasta& AVez, const std::string& ANome) {
  if (!AVez.Obtida())
    return;
  // closedir closes the descriptor it is given, so it gets a duplicate; the turn's own stays open
  // and keeps the folder's lock.
  DIR* pasta = ::fdopendir(::fcntl(AVez.Pasta(), F_DUPFD_CLOEXEC, 0));
  if (pasta == nullptr)
    return;
  const std::string prefixo = PrefixoDoTemporario(ANome);
  while (const dirent* entrada = ::readdir(pasta)) {
    if (!EhTemporarioDe(entrada->d_name, prefixo))
      continue;
    // O_NONBLOCK keeps a FIFO with a matching name from blocking the open, and O_NOFOLLOW makes a
    // symbolic link fail.
    TDescritor arquivo(::openat(AVez.Pasta(), entrada->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat aberto, nome;
    if (arquivo.Fd() < 0 || ::fstat(arquivo.Fd(), &aberto) != 0 || !S_ISREG(aberto.st_mode))
      continue;
    // A live save holds its lock; the dead have none.
    if (::flock(arquivo.Fd(), LOCK_EX | LOCK_NB) != 0)
      continue;
    // Unlinking goes by name while the lock is on the opened file, so the name is checked again:
    // it may have been renamed or replaced since the open.
    if (::fstatat(AVez.Pasta(), entrada->d_name, &nome, AT_SYMLINK_NOFOLLOW) == 0 &&
        MesmoArquivo(nome, aberto))
      ::unlinkat(AVez.Pasta(), entrada->d_name, 0);
  }
  ::closedir(pasta);
}

} // namespace Balanca
