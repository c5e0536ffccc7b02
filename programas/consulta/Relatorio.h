#pragma once
// The lines balanca-consulta prints, one per request.

#include <optional>
#include <string>
#include <string_view>

#include "TextoDeBytes.h"

namespace Balanca::Consulta {

// "1: 02 30 31 30 30 30 03 | peso 1,000 kg | 12 ms"
std::string LinhaDeResposta(int ANumero, std::string_view ARecebido, std::string_view ACarga,
                            long long AMilissegundos);

// `1: diferente do esperado: veio "SSSSS", esperado "07318"`, with bytes
// that cannot be shown written as \xNN.
std::string LinhaDeCargaInesperada(int ANumero, std::string_view ACarga,
                                   std::string_view AEsperada);

// "2: sem resposta em 2000 ms | recebido: 02 30" (or "| nada recebido")
std::string LinhaSemResposta(int ANumero, int APrazoMs, std::string_view ARecebido);

// The same for a program (--json), one object a request:
// {"pedido":1,"respondido":true,"bytes":"02 30 ...","payload":"07318",
//  "significado":"peso 7,318 kg","ms":12,"esperado":"07318","confere":true};
// with no answer, payload and significado are null and ms is the deadline.
std::string ObjetoDoPedido(int ANumero, bool ARespondido, std::string_view ARecebido,
                           std::string_view ACarga, long long AMilissegundos,
                           const std::optional<std::string>& AEsperado);

} // namespace Balanca::Consulta
