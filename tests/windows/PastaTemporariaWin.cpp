// The settings tests' helpers on Windows: the parts of PastaTemporaria.h and
// PastaDeTeste.h that mean the same there (a private folder, whole-file
// bytes, noise). Paths are UTF-8 and reach the system as wide characters.

#include "PastaTemporaria.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

// The u8string makes the path decode the bytes as UTF-8; from a plain std::string Windows would
// take them in the ANSI code page and spoil accented names.
fs::path Largo(const std::string& APath) {
  return fs::path(std::u8string(APath.begin(), APath.end()));
}

std::string Utf8(const fs::path& ACaminho) {
  const std::u8string texto = ACaminho.u8string();
  return std::string(texto.begin(), texto.end());
}

} // namespace

namespace Balanca::Testes {

TPastaTemporaria::TPastaTemporaria(std::string_view APrefixo) {
  std::random_device semente;
  std::mt19937 gerador(semente());
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    const fs::path pasta =
        fs::temp_directory_path() / (std::string(APrefixo) + "-" + std::to_string(gerador() % 1000000000u));
    // False means that the folder already exists, perhaps another run's, so the next number is
    // tried; other failures throw filesystem_error.
    if (fs::create_directory(pasta)) {
      FCaminho = Utf8(pasta);
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TPastaTemporaria::~TPastaTemporaria() {
  std::error_code erro;
  // A test may have left a read-only file behind.
  for (auto it = fs::recursive_directory_iterator(Largo(FCaminho), erro);
       !erro && it != fs::recursive_directory_iterator(); it.increment(erro))
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  // The error_code form does not throw on a file that cannot be removed, as an exception leaving a
  // destructor would end the test program.
  fs::remove_all(Largo(FCaminho), erro);
}

} // namespace Balanca::Testes

namespace TestesSettings {

std::string TTesteComPasta::Caminho(std::string_view ANome) const {
  return FPasta.Caminho() + "\\" + std::string(ANome);
}

// Binary mode keeps CR LF as two bytes. An unreadable file fails the test but still returns, with
// an empty string.
std::string LerBytes(const std::string& APath) {
  std::ifstream arquivo(Largo(APath), std::ios::binary);
  EXPECT_TRUE(arquivo) << "cannot read " << APath;
  return std::string(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
}

void EscreverBytes(const std::string& APath, std::string_view ABytes) {
  std::ofstream arquivo(Largo(APath), std::ios::binary | std::ios::trunc);
  arquivo.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  // Closing flushes the buffer, so a write that fails only then is still seen by the check below.
  arquivo.close();
  ASSERT_TRUE(arquivo) << "cannot write " << APath;
}

std::string Bytes(std::initializer_list<unsigned char> ALista) {
  return std::string(ALista.begin(), ALista.end());
}

// Names only, without the folder, and not those inside subfolders. They are sorted because
// directory_iterator promises no order.
std::vector<std::string> NomesNaPasta(const std::string& APasta) {
  std::vector<std::string> nomes;
  for (const auto& entrada : fs::directory_iterator(Largo(APasta)))
    nomes.push_back(Utf8(entrada.path().filename()));
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

// The same size and seed give the same bytes on every run, so a failure can be repeated. No '['
// comes out, which keeps the noise from opening an INI section.
std::string Lixo(std::size_t ATamanho, unsigned ASemente) {
  std::mt19937 gerador(ASemente);
  std::string lixo(ATamanho, '\0');
  for (char& c : lixo) {
    c = static_cast<char>(gerador() & 0xFF);
    if (c == '[')
      c = '{';
  }
  return lixo;
}

} // namespace TestesSettings
