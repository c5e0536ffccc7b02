#include "ArquivosDeTeste.h"

#include "Bytes.h"

#include <QFile>

#include <random>

#include <unistd.h>

std::string LerBytes(const QString& ACaminho) {
  return Balanca::Testes::LerBytes(QFile::encodeName(ACaminho).toStdString());
}

bool GravarBytes(const QString& ACaminho, const std::string& ABytes) {
  return Balanca::Testes::GravarBytes(QFile::encodeName(ACaminho).toStdString(), ABytes);
}

std::string BytesAleatorios(std::size_t ATamanho, unsigned ASemente, char AExcluido) {
  std::mt19937 gerador(ASemente);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(ATamanho, '\0');
  for (char& b : bytes) {
    do
      b = static_cast<char>(byte(gerador));
    while (b == AExcluido);
  }
  return bytes;
}

namespace {

constexpr uid_t UidNinguem = 65534;
constexpr gid_t GidNinguem = 65534;

} // namespace

bool ComoUsuarioComum(const std::function<void()>& AAcao) {
  if (::geteuid() != 0) {
    AAcao();
    return true;
  }
  // Only the effective identity changes; the saved one stays root, so that
  // it can be taken back.
  if (::setegid(GidNinguem) != 0)
    return false;
  if (::seteuid(UidNinguem) != 0) {
    (void)::setegid(0);
    return false;
  }
  AAcao();
  const bool devolvido = ::seteuid(0) == 0 && ::setegid(0) == 0;
  if (!devolvido)
    ::_exit(99); // never go on as the wrong user
  return true;
}
