/*
 * Turns what happens on the line, at the port, in commands and in scenarios into log events
 * returned by value; nothing is stored or written here. Received chunks go through Recebido and
 * plain messages through Mensagem, after which a function replaces Texto or adds Causa where the
 * log line must say more than the message. For a sent reply, meaning and grams come from the
 * payload, and the hexadecimal from the framed bytes.
 */
#include "EventosDeTrafego.h"

#include "Protocolo.h"
#include "Significado.h"
#include "TextoDeBytes.h"

#include <algorithm>

namespace Balanca {

namespace {

// Asked only once EhPedidoDePeso has said no: 05 41 holds an ENQ and gets the first reason, 41
// alone the second.
std::string PorQueIgnorado(std::string_view ADados) {
  if (ADados.find(ENQ) != std::string_view::npos)
    return "ignorado: ENQ junto com outros bytes no mesmo pedaço (só um ENQ sozinho pede o peso)";
  return "ignorado: não é um pedido de peso (ENQ)";
}

// The fields go in by position: kind, hexadecimal, meaning, cause, text. A received chunk has no
// cause, so that one stays empty.
TEventoDoRegistro Recebido(std::string_view ADados, std::string ASignificado) {
  const std::string hexadecimal = EmHexadecimal(ADados);
  return {"recebido", hexadecimal, ASignificado, "",
          "recebido " + hexadecimal + " | " + ASignificado};
}

// Meaning and text start out equal; a caller that wants a prefix in the line changes Texto alone
// and leaves the meaning bare.
TEventoDoRegistro Mensagem(std::string_view ATipo, std::string ATexto) {
  return {std::string(ATipo), "", ATexto, "", ATexto};
}

// Counts instead of matching the whole chunk: 05 41 05 42 gives "2 pedidos de peso; ignorado: 2
// bytes que não são ENQ". An empty chunk has no ENQ and reads as ignored.
std::string SignificadoImediato(std::string_view ADados) {
  const auto pedidos = static_cast<std::size_t>(std::count(ADados.begin(), ADados.end(), ENQ));
  const std::size_t outros = ADados.size() - pedidos;
  if (pedidos == 0)
    return "ignorado: não é um pedido de peso (ENQ)";
  std::string significado =
      pedidos == 1 ? "pedido de peso" : std::to_string(pedidos) + " pedidos de peso";
  if (outros == 1)
    significado += "; ignorado: 1 byte que não é ENQ";
  else if (outros > 1)
    significado += "; ignorado: " + std::to_string(outros) + " bytes que não são ENQ";
  return significado;
}

} // namespace

TEventoDoRegistro LinhaDeRecebido(std::string_view ADados) {
  return Recebido(ADados,
                  EhPedidoDePeso(ADados) ? std::string("pedido de peso") : PorQueIgnorado(ADados));
}

TEventoDoRegistro LinhaDeRecebidoImediato(std::string_view ADados) {
  return Recebido(ADados, SignificadoImediato(ADados));
}

TEventoDoRegistro LinhaDeEnviado(std::string_view APayload, std::string_view ACausa) {
  // The frame is rebuilt from the payload, so this fits only replies sent just as MontarQuadro
  // makes them; altered bytes go to LinhaDeEnviadoComFalha.
  const std::string hexadecimal = EmHexadecimal(MontarQuadro(APayload));
  const std::string significado = SignificadoDaCarga(APayload);
  TEventoDoRegistro evento{"enviado", hexadecimal, significado, std::string(ACausa),
                           "enviado " + hexadecimal + " | " + significado +
                               " | causa: " + std::string(ACausa)};
  evento.Gramas = GramasDaCarga(APayload);
  return evento;
}

TEventoDoRegistro LinhaDeEnviadoComFalha(std::string_view ABytes, std::string_view APayload,
                                         std::string_view ACausa, std::string_view AFalhas) {
  const std::string hexadecimal = EmHexadecimal(ABytes);
  // The weight and the grams still tell the reading that was meant, even when the bytes beside
  // them were cut or have noise in front.
  const std::string significado =
      SignificadoDaCarga(APayload) + " | falha: " + std::string(AFalhas);
  TEventoDoRegistro evento{"enviado", hexadecimal, significado, std::string(ACausa),
                           "enviado " + hexadecimal + " | " + significado +
                               " | causa: " + std::string(ACausa)};
  evento.Gramas = GramasDaCarga(APayload);
  return evento;
}

TEventoDoRegistro LinhaDeSemResposta() {
  return {"sem_resposta", "", "pedido sem resposta | falha: silencio", "pedido de peso",
          "sem resposta | falha: silencio | causa: pedido de peso"};
}

TEventoDoRegistro LinhaDePortaAberta(std::string_view ANome, std::string_view ADispositivo) {
  return Mensagem("porta_aberta",
                  "porta aberta: " + std::string(ANome) + " -> " + std::string(ADispositivo));
}

TEventoDoRegistro LinhaDePortaFechada(std::string_view ADispositivo) {
  return Mensagem("porta_fechada", "porta fechada: " + std::string(ADispositivo));
}

TEventoDoRegistro LinhaDeErro(std::string_view AMensagem, bool ANaJanela) {
  // The meaning keeps the bare message; only Texto tells whether the window showed it.
  TEventoDoRegistro evento = Mensagem("erro", std::string(AMensagem));
  evento.Texto = (ANaJanela ? "erro mostrado na janela: " : "erro: ") + std::string(AMensagem);
  return evento;
}

TEventoDoRegistro LinhaDeComando(std::string_view AComando) {
  TEventoDoRegistro evento = Mensagem("comando", std::string(AComando));
  evento.Texto = "comando de controle: " + std::string(AComando);
  return evento;
}

TEventoDoRegistro LinhaDePassoDoCenario(int ALinha, std::string_view AComando) {
  TEventoDoRegistro evento = Mensagem("passo_do_cenario", std::string(AComando));
  evento.Causa = "linha " + std::to_string(ALinha);
  evento.Texto = "cenario: linha " + std::to_string(ALinha) + ": " + std::string(AComando);
  return evento;
}

TEventoDoRegistro LinhaDeEstabilizado(std::string_view ALeitura, std::string_view APayload) {
  TEventoDoRegistro evento = Mensagem("estabilizado", "leitura " + std::string(ALeitura));
  evento.Causa = "estabilizar";
  // The grams come from the payload, not from parsing the reading's text.
  evento.Gramas = GramasDaCarga(APayload);
  evento.Texto = "estabilizado: " + std::string(ALeitura);
  return evento;
}

} // namespace Balanca
