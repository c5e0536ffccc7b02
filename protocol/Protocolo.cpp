#include "Protocolo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace Balanca {

namespace {

constexpr int MaximoZeros = 1024;
// Beyond this no gram count fits in 64 bits; the exact test comes after.
constexpr double LimiteEmQuilos = 9223372036854775808.0 / 1000.0 * 1.001;

// A signed 64-bit count holds 2^63 - 1, and 2^63 when it is negative.
bool CabeEm64Bits(const std::string& ADigitos, bool ANegativo) {
  std::uint64_t contagem = 0;
  const auto [fim, erro] =
      std::from_chars(ADigitos.data(), ADigitos.data() + ADigitos.size(), contagem);
  constexpr std::uint64_t Maximo = std::uint64_t{1} << 63;
  return erro == std::errc() && (contagem < Maximo || (ANegativo && contagem == Maximo));
}

bool EhDigito(char AChar) {
  return AChar >= '0' && AChar <= '9';
}

// Walks a reading by the number grammar and writes what it found in the
// form std::from_chars reads, whatever the user's separators are.
class TLeitorNumero {
public:
  TLeitorNumero(std::string_view ATexto, const TFormatoNumero& AFormato)
      : FTexto(ATexto), FFormato(AFormato) {}

  bool Ler(std::string& ANormalizado) {
    PularEspacos();
    CopiarSinal();
    std::size_t digitos = CopiarDigitos();
    if (Consumir(FFormato.SeparadorDecimal)) {
      FSaida += '.';
      digitos += CopiarDigitos();
    }
    if (digitos == 0 || !CopiarExpoente())
      return false;
    PularEspacos();
    ANormalizado = std::move(FSaida);
    return FPos == FTexto.size();
  }

private:
  void PularEspacos() {
    while (FPos < FTexto.size() && FTexto[FPos] == ' ')
      ++FPos;
  }

  void CopiarSinal() {
    if (FPos < FTexto.size() && (FTexto[FPos] == '+' || FTexto[FPos] == '-')) {
      if (FTexto[FPos] == '-')
        FSaida += '-';
      ++FPos;
    }
  }

  std::size_t CopiarDigitos() {
    std::size_t inicio = FPos;
    while (FPos < FTexto.size() && EhDigito(FTexto[FPos]))
      FSaida += FTexto[FPos++];
    return FPos - inicio;
  }

  bool Consumir(std::string_view AParte) {
    if (AParte.empty() || FTexto.substr(FPos, AParte.size()) != AParte)
      return false;
    FPos += AParte.size();
    return true;
  }

  // An exponent is optional, but an 'E' promises one.
  bool CopiarExpoente() {
    if (FPos >= FTexto.size() || (FTexto[FPos] != 'e' && FTexto[FPos] != 'E'))
      return true;
    ++FPos;
    FSaida += 'e';
    CopiarSinal();
    return CopiarDigitos() > 0;
  }

  std::string_view FTexto;
  const TFormatoNumero& FFormato;
  std::size_t FPos = 0;
  std::string FSaida;
};

// The gram digits of a weight, read off its shortest decimal form rather than
// off the binary product: 8.043 kg is 8.04299999... in binary, and times 1000
// it would truncate to 8042 g where the user reads 8,043. Truncation still
// drops what lies below the gram (1.2345 kg gives 1234).
std::string DigitosDosGramas(double AValor) {
  char texto[1100]; // the longest fixed form of a double, a subnormal, fits
  const auto fim =
      std::to_chars(texto, texto + sizeof texto, std::fabs(AValor), std::chars_format::fixed).ptr;
  const std::string_view numero(texto, static_cast<std::size_t>(fim - texto));
  const std::size_t ponto = std::min(numero.find('.'), numero.size());
  std::string digitos(numero.substr(0, ponto));
  const std::string_view decimais = numero.substr(std::min(ponto + 1, numero.size()));
  digitos += decimais.substr(0, 3);
  digitos.append(3 - std::min<std::size_t>(decimais.size(), 3), '0');
  const std::size_t primeiro = std::min(digitos.find_first_not_of('0'), digitos.size() - 1);
  return digitos.substr(primeiro);
}

} // namespace

bool EhPedidoDePeso(std::string_view ADados) {
  return ADados.size() == 1 && ADados[0] == ENQ;
}

std::string FormataPeso(double AValor, int AZeros) {
  if (AZeros < 0 || AZeros > MaximoZeros)
    throw std::invalid_argument("FormataPeso: número de dígitos inválido");
  if (!std::isfinite(AValor) || std::fabs(AValor) >= LimiteEmQuilos)
    throw EConversaoPeso("FormataPeso: peso fora do alcance");
  const std::string digitos = DigitosDosGramas(AValor);
  const bool negativo = AValor < 0 && digitos != "0";
  if (!CabeEm64Bits(digitos, negativo))
    throw EConversaoPeso("FormataPeso: peso fora do alcance");

  std::string resultado = negativo ? "-" : "";
  if (digitos.size() < static_cast<std::size_t>(AZeros))
    resultado.append(static_cast<std::size_t>(AZeros) - digitos.size(), '0');
  resultado += digitos;
  return resultado;
}

bool LerNumero(std::string_view ATexto, const TFormatoNumero& AFormato, double& AValor) {
  std::string normalizado;
  if (!TLeitorNumero(ATexto, AFormato).Ler(normalizado))
    return false;
  double valor = 0.0;
  const char* fim = normalizado.data() + normalizado.size();
  const auto [ptr, erro] = std::from_chars(normalizado.data(), fim, valor);
  if (erro != std::errc() || ptr != fim)
    return false;
  AValor = valor;
  return true;
}

std::string CalcularStrAEnviar(std::string_view ALeitura, const TFormatoNumero& AFormato) {
  try {
    double quilos = 0.0;
    if (LerNumero(ALeitura, AFormato, quilos))
      return FormataPeso(quilos, 5);
  } catch (...) {
    // Any failure to encode the weight sends the reading text instead.
  }
  return std::string(ALeitura);
}

std::string MontarQuadro(std::string_view AComando) {
  std::string quadro;
  quadro.reserve(AComando.size() + 2);
  quadro += STX;
  quadro += AComando;
  quadro += ETX;
  return quadro;
}

} // namespace Balanca
