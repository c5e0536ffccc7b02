#include "LeitorDePedidos.h"

namespace Balanca {

namespace {

constexpr std::size_t TamanhoDaEscrita = 8; // STX, six digits, ETX

bool CabeNaEscrita(std::size_t APosicao, char AByte) {
  if (APosicao == TamanhoDaEscrita - 1)
    return AByte == ETX;
  return AByte >= '0' && AByte <= '9';
}

} // namespace

std::vector<TPedidoDoHost> TLeitorDePedidos::Ler(TProtocolo AProtocolo, std::string_view ADados) {
  std::vector<TPedidoDoHost> pedidos;
  for (const char byte : ADados) {
    if (EscritaEmCurso() && Continuar(byte, pedidos))
      continue;
    if (EhBytePedido(AProtocolo, byte))
      pedidos.push_back({TPedidoDoHost::TTipo::Peso, 0});
    else if (byte == STX && TemPreco(AProtocolo))
      FEscrita.assign(1, byte);
  }
  return pedidos;
}

bool TLeitorDePedidos::Continuar(char AByte, std::vector<TPedidoDoHost>& APedidos) {
  // A byte that breaks the write drops what came of it, and counts afresh:
  // a request right after a broken write is still a request.
  if (!CabeNaEscrita(FEscrita.size(), AByte)) {
    FEscrita.clear();
    return false;
  }
  FEscrita += AByte;
  if (FEscrita.size() == TamanhoDaEscrita) {
    if (const auto preco = LerEscritaDePreco(FEscrita))
      APedidos.push_back({TPedidoDoHost::TTipo::Preco, *preco});
    FEscrita.clear();
  }
  return true;
}

} // namespace Balanca
