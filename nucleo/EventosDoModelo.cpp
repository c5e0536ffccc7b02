/*
 * Words the log lines of a scale that follows a chosen protocol: the model in force, what a chunk
 * held, the frame sent and the price accepted. Each event is built whole from the arguments, and
 * no state is kept. Nothing is parsed here: the caller finds the requests and price writes first
 * and passes their counts. The request bytes named in a line come from BytesDePedido, so they
 * follow the protocol given.
 */
#include "EventosDoModelo.h"

#include "Significado.h"
#include "TextoDeBytes.h"

namespace Balanca {

namespace {

std::string ByteEmHexadecimal(char AByte) {
  return EmHexadecimal(std::string_view(&AByte, 1));
}

// "05", "57", or "05 ou 57" where the model answers both.
std::string BytesDePedidoEmHexadecimal(TProtocolo AProtocolo) {
  std::string texto;
  for (const char byte : BytesDePedido(AProtocolo))
    texto += (texto.empty() ? "" : " ou ") + ByteEmHexadecimal(byte);
  return texto;
}

} // namespace

std::string TextoDeCentavos(long long ACentavos) {
  // The sign is taken apart because the division would lose it: -5 / 100 is 0, yet the text must
  // be "-0,05".
  const std::string sinal = ACentavos < 0 ? "-" : "";
  const long long absoluto = ACentavos < 0 ? -ACentavos : ACentavos;
  // The remainder may have a single digit: 1205 leaves "5", which needs the zero in front to read
  // "12,05" and not "12,5".
  const std::string centavos = std::to_string(absoluto % 100);
  return sinal + std::to_string(absoluto / 100) + "," + (centavos.size() < 2 ? "0" : "") +
         centavos;
}

TEventoDoRegistro LinhaDoModelo(const TModelo& AModelo) {
  std::string texto = "protocolo: " + std::string(NomeDoProtocolo(AModelo.Protocolo)) +
                      " | pedido " + BytesDePedidoEmHexadecimal(AModelo.Protocolo) +
                      " | linha " + TextoDaLinha(AModelo.Linha);
  // p03's bytes depend on whose reader they are written for.
  if (AModelo.Protocolo == TProtocolo::P03)
    texto += " | " + std::string(ChaveModeloP03) + " " +
             std::string(NomeDoModeloP03(AModelo.Ajustes.ModeloP03));
  return {"protocolo", "", texto, "", texto};
}

TEventoDoRegistro LinhaDeRecebidoNoModelo(std::string_view ADados, TProtocolo AProtocolo,
                                          int APedidos, int APrecos) {
  const std::string hexadecimal = EmHexadecimal(ADados);
  const auto recebido = [&hexadecimal](const std::string& ASignificado) {
    return TEventoDoRegistro{"recebido", hexadecimal, ASignificado, "",
                             "recebido " + hexadecimal + " | " + ASignificado};
  };
  // Only a chunk with neither is ignored; the price is mentioned just for protocols that have one,
  // so the reason names what the host could have sent.
  if (APedidos == 0 && APrecos == 0)
    return recebido("ignorado: não é um pedido de peso (" +
                    BytesDePedidoEmHexadecimal(AProtocolo) + ")" +
                    (TemPreco(AProtocolo) ? " nem uma escrita de preço" : ""));
  std::string partes;
  if (APedidos > 0)
    partes = APedidos == 1 ? "pedido de peso" : std::to_string(APedidos) + " pedidos de peso";
  // Both kinds may share one line: two requests and one price give "2 pedidos de peso; escrita de
  // preço".
  if (APrecos > 0)
    partes += (partes.empty() ? "" : "; ") +
              (APrecos == 1 ? std::string("escrita de preço")
                            : std::to_string(APrecos) + " escritas de preço");
  return recebido(partes);
}

TEventoDoRegistro LinhaDeEnviadoNoModelo(std::string_view AQuadro, std::string_view APayload,
                                         TProtocolo AProtocolo, std::string_view ACausa) {
  // AQuadro gives only the hexadecimal; weight and grams are read from APayload, which
  // LinhaDoEnvio computes from the same reading.
  const std::string hexadecimal = EmHexadecimal(AQuadro);
  const std::string significado = SignificadoDaCarga(APayload) + " | protocolo " +
                                  std::string(NomeDoProtocolo(AProtocolo));
  TEventoDoRegistro evento{"enviado", hexadecimal, significado, std::string(ACausa),
                           "enviado " + hexadecimal + " | " + significado +
                               " | causa: " + std::string(ACausa)};
  evento.Gramas = GramasDaCarga(APayload);
  return evento;
}

// Logs the ACK going out, hence the kind "enviado"; the host's write has its own "recebido" line
// before it.
TEventoDoRegistro LinhaDePrecoRecebido(long long APrecoPorKg) {
  const std::string hexadecimal = ByteEmHexadecimal(ACK);
  const std::string significado = "ACK: preço R$ " + TextoDeCentavos(APrecoPorKg) + "/kg";
  return {"enviado", hexadecimal, significado, "escrita de preço",
          "enviado " + hexadecimal + " | " + significado + " | causa: escrita de preço"};
}

} // namespace Balanca
