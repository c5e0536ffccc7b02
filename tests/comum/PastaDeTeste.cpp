/*
 * Makes a unique folder with mkdtemp and removes its whole tree at the end, ignoring errors
 * because a destructor must not throw.
 */
#include "PastaDeTeste.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace Balanca::Testes {

TPastaTemporaria::TPastaTemporaria(std::string_view APrefixo) {
  // mkdtemp replaces the six X's in place, so this string then holds the real path.
  std::string modelo = (fs::temp_directory_path() / (std::string(APrefixo) + "-XXXXXX")).string();
  if (::mkdtemp(modelo.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  FCaminho = modelo;
}

TPastaTemporaria::~TPastaTemporaria() {
  std::error_code erro;
  // A test may have left a folder without write or search permission.
  fs::permissions(FCaminho, fs::perms::owner_all, fs::perm_options::add, erro);
  // Each folder gets its permissions back before the iterator advances and descends into it.
  for (auto it = fs::recursive_directory_iterator(FCaminho, erro);
       !erro && it != fs::recursive_directory_iterator(); it.increment(erro))
    if (it->is_directory(erro) && !it->is_symlink(erro))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, erro);
  fs::remove_all(FCaminho, erro);
}

} // namespace Balanca::Testes
