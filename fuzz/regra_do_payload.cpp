// The reading-to-payload rule on any text, under both number formats, and
// the gram encoding on any double.

#include "Protocolo.h"
#include "Verificar.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace Balanca;

namespace {

// "-" at most once in front, then only digits, at least AZeros of them.
bool FormaDeGramas(const std::string& AGramas, int AZeros) {
  std::string_view digitos = AGramas;
  if (!digitos.empty() && digitos.front() == '-')
    digitos.remove_prefix(1);
  if (digitos.empty() || digitos.size() < static_cast<std::size_t>(AZeros))
    return false;
  for (char c : digitos)
    if (c < '0' || c > '9')
      return false;
  return true;
}

void VerificarLeitura(std::string_view ALeitura, const TFormatoNumero& AFormato) {
  double quilos = 0.0;
  const bool numero = LerNumero(ALeitura, AFormato, quilos);
  const std::string payload = CalcularStrAEnviar(ALeitura, AFormato);
  if (!numero) {
    VERIFICAR(payload == ALeitura);
    return;
  }
  VERIFICAR(std::isfinite(quilos));
  std::string gramas;
  try {
    gramas = FormataPeso(quilos, 5);
  } catch (const EConversaoPeso&) {
    VERIFICAR(payload == ALeitura); // too heavy to encode: the text goes as it is
    return;
  }
  VERIFICAR(payload == gramas);
  VERIFICAR(FormaDeGramas(payload, 5));
}

void VerificarGramas(double AQuilos, int AZeros) {
  std::string gramas;
  try {
    gramas = FormataPeso(AQuilos, AZeros);
  } catch (const std::invalid_argument&) {
    VERIFICAR(AZeros < 0);
    return;
  } catch (const EConversaoPeso&) {
    // Only weights whose gram count is at or near 2^63 are refused.
    const double g = std::trunc(AQuilos * 1000.0);
    VERIFICAR(!std::isfinite(g) || std::fabs(g) >= 9223372036854775808.0 * 0.999);
    return;
  }
  VERIFICAR(AZeros >= 0);
  VERIFICAR(FormaDeGramas(gramas, AZeros));
  // The digits are the gram count truncated from the value's decimal form;
  // next to the binary product they differ by at most the one gram that a
  // representation error can cross (8.043 is 8.04299999...).
  const double g = std::trunc(AQuilos * 1000.0);
  const bool negativo = gramas.front() == '-';
  std::uint64_t magnitude = 0;
  const char* inicio = gramas.data() + (negativo ? 1 : 0);
  const char* fim = gramas.data() + gramas.size();
  VERIFICAR(std::from_chars(inicio, fim, magnitude).ptr == fim);
  VERIFICAR(negativo == (AQuilos < 0 && magnitude > 0));
  VERIFICAR(std::fabs(static_cast<double>(magnitude) - std::fabs(g)) <= 1.0 + std::fabs(g) * 1e-15);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const std::string_view leitura(reinterpret_cast<const char*>(ADados), ATamanho);
  VerificarLeitura(leitura, TFormatoNumero{",", "."});
  VerificarLeitura(leitura, TFormatoNumero{".", ","});

  if (ATamanho >= sizeof(double) + 1) {
    double quilos = 0.0;
    std::memcpy(&quilos, ADados, sizeof quilos);
    const int zeros = static_cast<int>(ADados[sizeof quilos] % 40) - 2;
    VerificarGramas(quilos, zeros);
  }
  return 0;
}
