/*
 * Builds the text for the outcome of one request: three functions give a line for a person, one
 * for each way a request can end, and the fourth gives a JSON object that covers them all. They
 * keep no state and add no line break, so the caller ends the line.
 */
#include "Relatorio.h"

#include "Significado.h"
#include "TextoDeBytes.h"

namespace Balanca::Consulta {

std::string LinhaDeResposta(int ANumero, std::string_view ARecebido, std::string_view ACarga,
                            long long AMilissegundos) {
  return std::to_string(ANumero) + ": " + EmHexadecimal(ARecebido) + " | " +
         SignificadoDaCarga(ACarga) + " | " + std::to_string(AMilissegundos) + " ms";
}

std::string LinhaDeCargaInesperada(int ANumero, std::string_view ACarga,
                                   std::string_view AEsperada) {
  return std::to_string(ANumero) + ": diferente do esperado: veio \"" + TextoVisivel(ACarga) +
         "\", esperado \"" + TextoVisivel(AEsperada) + "\"";
}

std::string LinhaSemResposta(int ANumero, int APrazoMs, std::string_view ARecebido) {
  const std::string recebido =
      ARecebido.empty() ? "nada recebido" : "recebido: " + EmHexadecimal(ARecebido);
  return std::to_string(ANumero) + ": sem resposta em " + std::to_string(APrazoMs) + " ms | " +
         recebido;
}

std::string ObjetoDoPedido(int ANumero, bool ARespondido, std::string_view ARecebido,
                           std::string_view ACarga, long long AMilissegundos,
                           const std::optional<std::string>& AEsperado) {
  const auto texto = [](std::string_view ATexto) {
    // The second argument grows with the text: 5 bytes give 5 * 4 + 16 = 36, and four characters
    // is the width of one \xNN.
    return TextoJson(TextoLegivel(ATexto, ATexto.size() * 4 + 16));
  };
  // Without an expected payload an answer is enough; without an answer this is false whatever was
  // expected. With "07318" expected, an answer of "SSSSS" gives false.
  const bool confere = ARespondido && (!AEsperado || ACarga == *AEsperado);
  return "{\"pedido\":" + std::to_string(ANumero) +
         ",\"respondido\":" + (ARespondido ? "true" : "false") +
         ",\"bytes\":" + texto(EmHexadecimal(ARecebido)) +
         ",\"payload\":" + (ARespondido ? texto(ACarga) : "null") +
         ",\"significado\":" + (ARespondido ? texto(SignificadoDaCarga(ACarga)) : "null") +
         ",\"ms\":" + std::to_string(AMilissegundos) +
         ",\"esperado\":" + (AEsperado ? texto(*AEsperado) : "null") +
         ",\"confere\":" + (confere ? "true" : "false") + "}";
}

} // namespace Balanca::Consulta
