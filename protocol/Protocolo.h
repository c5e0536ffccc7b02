#pragma once
// The bytes between the scale and the host: the weight request, the reply
// frame and the rule that turns the current reading into its payload.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr char ENQ = 0x05; // the host's weight request
inline constexpr char STX = 0x02; // first byte of every reply frame
inline constexpr char ETX = 0x03; // last byte of every reply frame

// Status codes the scale sends in place of a weight.
inline constexpr std::string_view CodigoSobrepeso = "SSSSS";    // overweight
inline constexpr std::string_view CodigoPesoInstavel = "IIIII"; // unstable weight
inline constexpr std::string_view CodigoPesoNegativo = "NNNNN"; // negative weight

// The user's number format: the same separators show a generated weight and
// read it back, so every generated weight parses again.
struct TFormatoNumero {
  std::string SeparadorDecimal = ",";
  std::string SeparadorMilhar = ".";
};

// A Brazilian scale's: decimal comma, a full stop between thousands. What
// the scale with no window uses under every locale, so that a pipeline gets
// the same bytes on every machine.
inline TFormatoNumero FormatoBrasileiro() {
  return {",", "."};
}

// Raised by FormataPeso for a value that has no gram count in 64 bits.
class EConversaoPeso : public std::range_error {
public:
  using std::range_error::range_error;
};

// A received chunk is a weight request only when it is exactly one ENQ byte.
bool EhPedidoDePeso(std::string_view ADados);

// Kilograms to grams, truncated toward zero, zero-padded to at least AZeros
// digits and never cut ("%5.5d"). A negative count keeps its sign in front of
// the padded digits ("-00123"). Throws EConversaoPeso for NaN, infinities and
// counts beyond 64 bits, std::invalid_argument for a negative AZeros.
std::string FormataPeso(double AValor, int AZeros);

// Reads a reading as a number of kilograms: spaces, sign, digits, the
// decimal separator and digits, an exponent, spaces; no grouping separators.
// Returns false, leaving AValor alone, when the text is not such a number.
bool LerNumero(std::string_view ATexto, const TFormatoNumero& AFormato, double& AValor);

// The payload that answers for a reading: its weight in grams, or the reading
// text itself when it is no number (a status code). Never throws.
std::string CalcularStrAEnviar(std::string_view ALeitura, const TFormatoNumero& AFormato);

// STX, the payload, ETX: the whole reply as it goes on the wire.
std::string MontarQuadro(std::string_view AComando);

} // namespace Balanca
