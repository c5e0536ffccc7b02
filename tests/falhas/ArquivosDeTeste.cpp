#include "ArquivosDeTeste.h"

#include <QFile>

#include <random>

std::string LerBytes(const QString& ACaminho) {
  QFile arquivo(ACaminho);
  if (!arquivo.open(QIODevice::ReadOnly))
    return {};
  return arquivo.readAll().toStdString();
}

bool GravarBytes(const QString& ACaminho, const std::string& ABytes) {
  QFile arquivo(ACaminho);
  return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         arquivo.write(ABytes.data(), qint64(ABytes.size())) == qint64(ABytes.size());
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
