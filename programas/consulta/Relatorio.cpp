#include "Relatorio.h"

#include "Significado.h"

namespace Balanca::Consulta {

std::string EmHexadecimal(std::string_view ABytes) {
  static constexpr char Hexa[] = "0123456789ABCDEF";
  std::string texto;
  for (const char c : ABytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!texto.empty())
      texto += ' ';
    texto += Hexa[byte >> 4];
    texto += Hexa[byte & 0x0F];
  }
  return texto;
}

std::string LinhaDeResposta(int ANumero, std::string_view ARecebido, std::string_view ACarga,
                            long long AMilissegundos) {
  return std::to_string(ANumero) + ": " + EmHexadecimal(ARecebido) + " | " +
         SignificadoDaCarga(ACarga) + " | " + std::to_string(AMilissegundos) + " ms";
}

namespace {

std::string Legivel(std::string_view ABytes) {
  static constexpr char Hexa[] = "0123456789ABCDEF";
  std::string texto;
  for (const char c : ABytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      texto += c;
    } else {
      texto += "\\x";
      texto += Hexa[byte >> 4];
      texto += Hexa[byte & 0x0F];
    }
  }
  return texto;
}

} // namespace

std::string LinhaDeCargaInesperada(int ANumero, std::string_view ACarga,
                                   std::string_view AEsperada) {
  return std::to_string(ANumero) + ": diferente do esperado: veio \"" + Legivel(ACarga) +
         "\", esperado \"" + Legivel(AEsperada) + "\"";
}

std::string LinhaSemResposta(int ANumero, int APrazoMs, std::string_view ARecebido) {
  const std::string recebido =
      ARecebido.empty() ? "nada recebido" : "recebido: " + EmHexadecimal(ARecebido);
  return std::to_string(ANumero) + ": sem resposta em " + std::to_string(APrazoMs) + " ms | " +
         recebido;
}

} // namespace Balanca::Consulta
