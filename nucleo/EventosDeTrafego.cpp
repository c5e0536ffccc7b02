#include "EventosDeTrafego.h"

#include "Protocolo.h"
#include "Significado.h"
#include "TextoDeBytes.h"

#include <algorithm>

namespace Balanca {

namespace {

std::string PorQueIgnorado(std::string_view ADados) {
  if (ADados.find(ENQ) != std::string_view::npos)
    return "ignorado: ENQ junto com outros bytes no mesmo pedaço (só um ENQ sozinho pede o peso)";
  return "ignorado: não é um pedido de peso (ENQ)";
}

} // namespace

std::string LinhaDeRecebido(std::string_view ADados) {
  return "recebido " + EmHexadecimal(ADados) + " | " +
         (EhPedidoDePeso(ADados) ? std::string("pedido de peso") : PorQueIgnorado(ADados));
}

std::string LinhaDeRecebidoImediato(std::string_view ADados) {
  const auto pedidos = static_cast<std::size_t>(std::count(ADados.begin(), ADados.end(), ENQ));
  const std::size_t outros = ADados.size() - pedidos;
  std::string linha = "recebido " + EmHexadecimal(ADados) + " | ";
  if (pedidos == 0)
    return linha + "ignorado: não é um pedido de peso (ENQ)";
  linha += pedidos == 1 ? "pedido de peso" : std::to_string(pedidos) + " pedidos de peso";
  if (outros == 1)
    linha += "; ignorado: 1 byte que não é ENQ";
  else if (outros > 1)
    linha += "; ignorado: " + std::to_string(outros) + " bytes que não são ENQ";
  return linha;
}

std::string LinhaDeEnviado(std::string_view APayload, std::string_view ACausa) {
  return "enviado " + EmHexadecimal(MontarQuadro(APayload)) + " | " +
         SignificadoDaCarga(APayload) + " | causa: " + std::string(ACausa);
}

std::string LinhaDePortaAberta(std::string_view ANome, std::string_view ADispositivo) {
  return "porta aberta: " + std::string(ANome) + " -> " + std::string(ADispositivo);
}

std::string LinhaDePortaFechada(std::string_view ADispositivo) {
  return "porta fechada: " + std::string(ADispositivo);
}

std::string LinhaDeErro(std::string_view AMensagem, bool ANaJanela) {
  return (ANaJanela ? "erro mostrado na janela: " : "erro: ") + std::string(AMensagem);
}

std::string LinhaDeComando(std::string_view AComando) {
  return "comando de controle: " + std::string(AComando);
}

} // namespace Balanca
