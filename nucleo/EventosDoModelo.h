#pragma once
// The traffic log's lines for a scale that plays a model other than the
// plain one: its frames, its request byte and the host's price write. The
// plain scale keeps the lines of EventosDeTrafego.h.

#include "Modelo.h"
#include "Registro.h"

#include <string>
#include <string_view>

namespace Balanca {

// "protocolo: p03 | pedido 05 | linha 9600,8,N,1" ("pedido 05 ou 57" where
// the model answers both)
TEventoDoRegistro LinhaDoModelo(const TModelo& AModelo);

// "recebido 57 | pedido de peso" or "... | ignorado: não é um pedido de peso (57)";
// APedidos and APrecos: the weight requests and price writes found in it.
TEventoDoRegistro LinhaDeRecebidoNoModelo(std::string_view ADados, TProtocolo AProtocolo,
                                          int APedidos, int APrecos);

// "enviado <the frame> | peso 1,000 kg | protocolo digitron | causa: ..."
TEventoDoRegistro LinhaDeEnviadoNoModelo(std::string_view AQuadro, std::string_view APayload,
                                         TProtocolo AProtocolo, std::string_view ACausa);

// "enviado 06 | ACK: preço R$ 12,34/kg | causa: escrita de preço"
TEventoDoRegistro LinhaDePrecoRecebido(long long APrecoPorKg);

// Centavos as R$ shows them: "12,34".
std::string TextoDeCentavos(long long ACentavos);

} // namespace Balanca
