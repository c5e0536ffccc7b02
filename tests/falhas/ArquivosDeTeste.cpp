/*
 * Passes Qt paths, encoded as the file system names them, to the byte helpers of Bytes.h, and
 * makes repeatable noise.
 */
#include "ArquivosDeTeste.h"

#include "Bytes.h"

#include <QFile>

#include <random>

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
    // Drawing again, instead of substituting, keeps the other 255 values equally likely.
    do
      b = static_cast<char>(byte(gerador));
    while (b == AExcluido);
  }
  return bytes;
}
