#include "EventosDoModelo.h"

#include "Significado.h"
#include "TextoDeBytes.h"

namespace Balanca {

namespace {

std::string ByteEmHexadecimal(char AByte) {
  return EmHexadecimal(std::string_view(&AByte, 1));
}

} // namespace

std::string TextoDeCentavos(long long ACentavos) {
  const std::string sinal = ACentavos < 0 ? "-" : "";
  const long long absoluto = ACentavos < 0 ? -ACentavos : ACentavos;
  const std::string centavos = std::to_string(absoluto % 100);
  return sinal + std::to_string(absoluto / 100) + "," + (centavos.size() < 2 ? "0" : "") +
         centavos;
}

std::string LinhaDoModelo(const TModelo& AModelo) {
  return "protocolo: " + std::string(NomeDoProtocolo(AModelo.Protocolo)) + " | pedido " +
         ByteEmHexadecimal(ByteDePedido(AModelo.Protocolo)) + " | linha " +
         TextoDaLinha(AModelo.Linha);
}

std::string LinhaDeRecebidoNoModelo(std::string_view ADados, TProtocolo AProtocolo,
                                    int APedidos, int APrecos) {
  std::string linha = "recebido " + EmHexadecimal(ADados) + " | ";
  if (APedidos == 0 && APrecos == 0)
    return linha + "ignorado: não é um pedido de peso (" +
           ByteEmHexadecimal(ByteDePedido(AProtocolo)) + ")" +
           (TemPreco(AProtocolo) ? " nem uma escrita de preço" : "");
  std::string partes;
  if (APedidos > 0)
    partes = APedidos == 1 ? "pedido de peso" : std::to_string(APedidos) + " pedidos de peso";
  if (APrecos > 0)
    partes += (partes.empty() ? "" : "; ") +
              (APrecos == 1 ? std::string("escrita de preço")
                            : std::to_string(APrecos) + " escritas de preço");
  return linha + partes;
}

std::string LinhaDeEnviadoNoModelo(std::string_view AQuadro, std::string_view APayload,
                                   TProtocolo AProtocolo, std::string_view ACausa) {
  return "enviado " + EmHexadecimal(AQuadro) + " | " + SignificadoDaCarga(APayload) +
         " | protocolo " + std::string(NomeDoProtocolo(AProtocolo)) + " | causa: " +
         std::string(ACausa);
}

std::string LinhaDePrecoRecebido(long long APrecoPorKg) {
  return "enviado " + ByteEmHexadecimal(ACK) + " | ACK: preço R$ " + TextoDeCentavos(APrecoPorKg) +
         "/kg | causa: escrita de preço";
}

} // namespace Balanca
