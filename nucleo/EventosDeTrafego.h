#pragma once
// The traffic log's events, one function per kind: the words of the text
// line and the fields of the JSON object.

#include "Registro.h"

#include <string>
#include <string_view>

namespace Balanca {

// "recebido 05 | pedido de peso", or "... | ignorado: <why>".
TEventoDoRegistro LinhaDeRecebido(std::string_view ADados);
// The same with immediate replies, where every ENQ of a chunk is a request
// and every other byte is ignored: "recebido 05 05 | 2 pedidos de peso".
TEventoDoRegistro LinhaDeRecebidoImediato(std::string_view ADados);

// "enviado 02 30 37 33 31 38 03 | peso 7,318 kg | causa: pedido de peso"
TEventoDoRegistro LinhaDeEnviado(std::string_view APayload, std::string_view ACausa);
// A reply a fault on the line changed: ABytes as they went, AFalhas the
// faults applied ("corte", "ruido", "atraso").
TEventoDoRegistro LinhaDeEnviadoComFalha(std::string_view ABytes, std::string_view APayload,
                                         std::string_view ACausa, std::string_view AFalhas);
// A request the fault "silencio" left without a reply.
TEventoDoRegistro LinhaDeSemResposta();

TEventoDoRegistro LinhaDePortaAberta(std::string_view ANome, std::string_view ADispositivo);
TEventoDoRegistro LinhaDePortaFechada(std::string_view ADispositivo);
// "erro: ..." for an error a command gets back; "erro mostrado na janela:
// ..." for one the window shows in a dialog.
TEventoDoRegistro LinhaDeErro(std::string_view AMensagem, bool ANaJanela);
TEventoDoRegistro LinhaDeComando(std::string_view AComando);
// A step of a scenario, as it runs: "cenario: linha 3: peso 1,234".
TEventoDoRegistro LinhaDePassoDoCenario(int ALinha, std::string_view AComando);
// The reading a settling ends with: "estabilizado: 1,234"; APayload, what
// a request gets for it, gives the JSON log its grams.
TEventoDoRegistro LinhaDeEstabilizado(std::string_view ALeitura, std::string_view APayload);

} // namespace Balanca
