#include "LeitoresDeHost.h"

#include <string>

namespace Balanca::Testes {

namespace {

TLidoPeloHost Ilegivel() {
  return {"ilegivel"};
}

bool SoDigitos(std::string_view ATexto) {
  return !ATexto.empty() && ATexto.find_first_not_of("0123456789") == std::string_view::npos;
}

double NumeroEscrito(std::string ATexto) {
  for (char& c : ATexto)
    if (c == ',')
      c = '.';
  return std::stod(ATexto);
}

unsigned char Byte(std::string_view AQuadro, std::size_t APosicao) {
  return static_cast<unsigned char>(AQuadro[APosicao]);
}

} // namespace

TLidoPeloHost LerQuadroDePayload(std::string_view AQuadro, double ADivisor) {
  const auto inicio = AQuadro.rfind('\x02');
  if (inicio == std::string_view::npos)
    return Ilegivel();
  const auto fim = AQuadro.find_first_of("\x03\x0D", inicio + 1);
  if (fim == std::string_view::npos || fim + 1 != AQuadro.size())
    return Ilegivel();
  const std::string payload(AQuadro.substr(inicio + 1, fim - inicio - 1));
  switch (payload.empty() ? '\0' : payload[0]) {
  case 'I':
    return {"instavel"};
  case 'N':
    return {"negativo"};
  case 'S':
    return {"sobrepeso"};
  default:
    break;
  }
  if (payload.find_first_of(",.") != std::string::npos)
    return {"peso", NumeroEscrito(payload)};
  if (!SoDigitos(payload))
    return Ilegivel();
  return {"peso", std::stod(payload) / ADivisor};
}

TLidoPeloHost LerQuadroPrixA(std::string_view AQuadro) {
  if (AQuadro.size() != 23 || AQuadro[0] != '\x02' || AQuadro[21] != '\x0D')
    return Ilegivel();
  unsigned soma = 0;
  for (const char byte : AQuadro)
    soma += static_cast<unsigned char>(byte);
  if (soma % 256 != 0)
    return Ilegivel();
  const std::string_view peso = AQuadro.substr(2, 6), total = AQuadro.substr(9, 6),
                         preco = AQuadro.substr(15, 6);
  if (!SoDigitos(peso) || !SoDigitos(total) || !SoDigitos(preco))
    return Ilegivel();
  TLidoPeloHost lido{"peso", std::stod(std::string(peso)) / ((Byte(AQuadro, 8) & 0x08) ? 100 : 1000),
                     std::stod(std::string(total)) / 100, std::stod(std::string(preco)) / 100};
  if (Byte(AQuadro, 1) & 0x08)
    lido.Estado = "fora da faixa";
  else if (Byte(AQuadro, 1) & 0x01)
    lido.Estado = "instavel";
  return lido;
}

} // namespace Balanca::Testes
