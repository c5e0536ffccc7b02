#include "LeitoresDeHost.h"

#include <cmath>
#include <string>

namespace Balanca::Testes {

namespace {

TLidoPeloHost Ilegivel() {
  return {"ilegivel"};
}

bool SoDigitos(std::string_view ATexto) {
  return !ATexto.empty() && ATexto.find_first_not_of("0123456789") == std::string_view::npos;
}

unsigned char Byte(std::string_view AQuadro, std::size_t APosicao) {
  return static_cast<unsigned char>(AQuadro[APosicao]);
}

} // namespace

TLidoPeloHost LerComoAcbr(TModeloAcbr AModelo, std::string_view AQuadro) {
  const std::string lido = TLeitorAcbr(AModelo).Interpretar(AQuadro);
  if (lido == "-1")
    return {"instavel"};
  if (lido == "-2")
    return {"negativo"};
  if (lido == "-10")
    return {"sobrepeso"};
  if (lido == "-9")
    return Ilegivel();
  return {"peso", std::stod(lido)};
}

TLidoPeloHost LerQuadroPrixA(std::string_view AQuadro) {
  if (AQuadro.size() != 23)
    return Ilegivel();
  TLidoPeloHost lido = LerComoAcbr(TModeloAcbr::Toledo, AQuadro);
  const std::string_view total = AQuadro.substr(9, 6), preco = AQuadro.substr(15, 6);
  if (SoDigitos(total) && SoDigitos(preco)) {
    const double setimo = (Byte(AQuadro, 8) & 0x01) ? 1000000 : 0;
    lido.Total = (setimo + std::stod(std::string(total))) / 100;
    lido.PrecoPorKg = std::stod(std::string(preco)) / 100;
  }
  return lido;
}

TLidoPeloHost LerQuadroP03(std::string_view AQuadro, bool AComSoma) {
  if (AQuadro.size() != (AComSoma ? 18u : 17u) || AQuadro[0] != '\x02' || AQuadro[16] != '\x0D')
    return Ilegivel();
  if (AComSoma) {
    unsigned soma = 0;
    for (std::size_t i = 0; i <= 16; ++i)
      soma += Byte(AQuadro, i) & 0x7Fu;
    if (((((~soma) & 0x7Fu) + 1u) & 0x7Fu) != Byte(AQuadro, 17))
      return Ilegivel();
  }
  const std::string_view mostrado = AQuadro.substr(4, 6), tara = AQuadro.substr(10, 6);
  if (!SoDigitos(mostrado) || !SoDigitos(tara))
    return Ilegivel();
  const int codigo = Byte(AQuadro, 1) & 0x07;
  const int decimais = codigo > 2 ? codigo - 2 : 0;
  const unsigned char swb = Byte(AQuadro, 2);
  const bool negativo = swb & 0x02;
  double valor = std::stod(std::string(mostrado)) * (negativo ? -1 : 1) + std::stod(std::string(tara));
  valor /= std::pow(10.0, decimais);
  if (swb & 0x04)
    return {"sobrepeso", valor};
  if (swb & 0x08)
    return {"instavel", valor};
  if (negativo)
    return {"negativo", valor};
  return {"peso", valor};
}

} // namespace Balanca::Testes
