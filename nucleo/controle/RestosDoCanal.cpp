/*
 * Clears a channel folder of lock files whose owners are gone, using the lock itself as the sign
 * of life. The kernel drops a flock when its holder dies, so being able to take it shows that no
 * process is using the pair. Names are listed first and then tried one by one.
 */
#include "RestosDoCanal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace Balanca::Controle {

namespace {

constexpr std::string_view SufixoDaTrava = ".lock";

// The list is complete before anything is removed, so the folder does not change while it is being
// read. A folder that cannot be opened gives an empty list.
std::vector<std::string> TravasDaPasta(const std::string& APasta) {
  std::vector<std::string> travas;
  DIR* pasta = ::opendir(APasta.c_str());
  if (!pasta)
    return travas;
  while (const dirent* entrada = ::readdir(pasta)) {
    const std::string_view nome = entrada->d_name;
    if (nome.size() > SufixoDaTrava.size() && nome.ends_with(SufixoDaTrava))
      travas.push_back(APasta + "/" + std::string(nome));
  }
  ::closedir(pasta);
  return travas;
}

// A regular file of ours that no process holds locked: its tool is gone.
bool RemoverSeAbandonada(const std::string& ATrava) {
  // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO with that name from blocking the open.
  const int trava = ::open(ATrava.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (trava < 0)
    return false;
  bool removida = false;
  struct stat info {};
  // The order matters: the name is compared after the lock is taken, because the file may have
  // been replaced between open and flock.
  if (::fstat(trava, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(trava, LOCK_EX | LOCK_NB) == 0 && AindaEstaLa(trava, ATrava)) {
    // The socket goes first, while the lock file still stands for the pair.
    const std::string soquete = ATrava.substr(0, ATrava.size() - SufixoDaTrava.size()) + ".sock";
    ::unlink(soquete.c_str());
    removida = ::unlink(ATrava.c_str()) == 0;
  }
  ::close(trava);
  return removida;
}

} // namespace

bool AindaEstaLa(int ADescritor, const std::string& ACaminho) {
  struct stat aberto {};
  struct stat noCaminho {};
  // An inode number is unique within one device, so both are compared.
  return ::fstat(ADescritor, &aberto) == 0 && ::lstat(ACaminho.c_str(), &noCaminho) == 0 &&
         aberto.st_dev == noCaminho.st_dev && aberto.st_ino == noCaminho.st_ino;
}

int VarrerRestosDoCanal(const std::string& APasta, const std::string& AProprio) {
  int removidas = 0;
  // Compared as text, so AProprio must be spelled as APasta, "/" and the name, as LocalDoControle
  // builds it.
  for (const std::string& trava : TravasDaPasta(APasta))
    if (trava != AProprio && RemoverSeAbandonada(trava))
      ++removidas;
  return removidas;
}

} // namespace Balanca::Controle
