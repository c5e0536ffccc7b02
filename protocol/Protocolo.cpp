#include "Protocolo.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace Balanca {

namespace {

constexpr int MaximoZeros = 1024;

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

} // namespace

bool EhPedidoDePeso(std::string_view ADados) {
  return ADados.size() == 1 && ADados[0] == ENQ;
}

std::string FormataPeso(double AValor, int AZeros) {
  if (AZeros < 0 || AZeros > MaximoZeros)
    throw std::invalid_argument("FormataPeso: número de dígitos inválido");
  const double gramas = std::trunc(AValor * 1000.0);
  // 2^63 is exact in a double; every double below it fits in int64_t.
  constexpr double Limite = 9223372036854775808.0;
  if (!std::isfinite(gramas) || gramas >= Limite || gramas < -Limite)
    throw EConversaoPeso("FormataPeso: peso fora do alcance");
  const auto contagem = static_cast<std::int64_t>(gramas);
  const std::uint64_t magnitude = contagem < 0 ? 0 - static_cast<std::uint64_t>(contagem)
                                               : static_cast<std::uint64_t>(contagem);
  char digitos[24];
  const auto fim = std::to_chars(digitos, digitos + sizeof digitos, magnitude).ptr;
  const std::size_t quantos = static_cast<std::size_t>(fim - digitos);

  std::string resultado = contagem < 0 ? "-" : "";
  if (quantos < static_cast<std::size_t>(AZeros))
    resultado.append(static_cast<std::size_t>(AZeros) - quantos, '0');
  resultado.append(digitos, quantos);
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
