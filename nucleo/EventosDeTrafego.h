#pragma once
// The words of the traffic log's lines, one function per kind of event.

#include <string>
#include <string_view>

namespace Balanca {

// "recebido 05 | pedido de peso", or "... | ignorado: <why>".
std::string LinhaDeRecebido(std::string_view ADados);
// The same with immediate replies, where every ENQ of a chunk is a request
// and every other byte is ignored: "recebido 05 05 | 2 pedidos de peso".
std::string LinhaDeRecebidoImediato(std::string_view ADados);

// "enviado 02 30 37 33 31 38 03 | peso 7,318 kg | causa: pedido de peso"
std::string LinhaDeEnviado(std::string_view APayload, std::string_view ACausa);

std::string LinhaDePortaAberta(std::string_view ANome, std::string_view ADispositivo);
std::string LinhaDePortaFechada(std::string_view ADispositivo);
// "erro: ..." for an error a command gets back; "erro mostrado na janela:
// ..." for one the window shows in a dialog.
std::string LinhaDeErro(std::string_view AMensagem, bool ANaJanela);
std::string LinhaDeComando(std::string_view AComando);

} // namespace Balanca
