/*
 * Shows bytes as spaced hex, builds STX/ETX frames, and reads or writes whole files in binary mode
 * so no byte is translated.
 */
#include "Bytes.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace Balanca::Testes {

std::string Hex(std::string_view ABytes) {
  std::string texto;
  // Taking each byte as unsigned keeps 0x80 from being sign-extended and printed as FFFFFF80.
  for (unsigned char byte : ABytes) {
    char par[4];
    std::snprintf(par, sizeof par, texto.empty() ? "%02X" : " %02X", byte);
    texto += par;
  }
  return texto;
}

std::string Quadro(std::string_view APayload) {
  return "\x02" + std::string(APayload) + "\x03";
}

std::string LerBytes(const std::string& ACaminho) {
  std::ifstream arquivo(ACaminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
}

bool GravarBytes(const std::string& ACaminho, std::string_view ABytes) {
  std::ofstream arquivo(ACaminho, std::ios::binary | std::ios::trunc);
  arquivo.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the state returned.
  arquivo.close();
  return static_cast<bool>(arquivo);
}

} // namespace Balanca::Testes
