#pragma once
// The lines balanca-consulta prints, one per request.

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

} // namespace Balanca::Consulta
