// The Telnet and COM-PORT-OPTION session on any bytes a client may send,
// cut anywhere. What must hold for every input: the session never runs
// away (its answer stays in proportion to what came in); where the bytes
// are cut changes nothing; every answer is whole Telnet commands, so that
// a client can always parse them; and data escaped for the wire comes out
// of a fresh session as it went in.

#include "SessaoComPort.h"
#include "Verificar.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace Balanca;

namespace {

constexpr char Iac = '\xff';

TEfeitosComPort ReceberEmPedacos(std::string_view ABytes, std::size_t ACorte) {
  TSessaoComPort sessao(TLinhaComPort{});
  TEfeitosComPort efeitos;
  sessao.Receber(ABytes.substr(0, ACorte), efeitos);
  if (efeitos.Erro.empty())
    sessao.Receber(ABytes.substr(ACorte), efeitos);
  return efeitos;
}

// IAC verb option, or IAC SB ... IAC SE with every IAC inside doubled.
bool SoComandosInteiros(std::string_view AResposta) {
  std::size_t i = 0;
  while (i < AResposta.size()) {
    if (AResposta[i] != Iac || i + 2 >= AResposta.size())
      return false;
    const auto verbo = static_cast<std::uint8_t>(AResposta[i + 1]);
    if (verbo >= 251) {
      i += 3;
      continue;
    }
    if (verbo != 250)
      return false;
    i += 2;
    for (;;) {
      if (i + 1 >= AResposta.size())
        return false;
      if (AResposta[i] == Iac) {
        if (AResposta[i + 1] == '\xf0') {
          i += 2;
          break;
        }
        if (AResposta[i + 1] != Iac)
          return false;
        i += 2;
      } else {
        ++i;
      }
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* ADados, std::size_t ATamanho) {
  const std::string_view bytes(reinterpret_cast<const char*>(ADados), ATamanho);
  const TEfeitosComPort inteiro = ReceberEmPedacos(bytes, bytes.size());
  VERIFICAR(inteiro.Dados.size() <= bytes.size());
  VERIFICAR(inteiro.Resposta.size() <= 40 * bytes.size() + 64);
  VERIFICAR(SoComandosInteiros(inteiro.Resposta));

  const std::size_t corte = ATamanho == 0 ? 0 : ADados[0] % (ATamanho + 1);
  const TEfeitosComPort cortado = ReceberEmPedacos(bytes, corte);
  VERIFICAR(cortado.Dados == inteiro.Dados);
  VERIFICAR(cortado.Resposta == inteiro.Resposta);
  VERIFICAR(cortado.Erro.empty() == inteiro.Erro.empty());

  TSessaoComPort limpa(TLinhaComPort{});
  TEfeitosComPort devolvido;
  limpa.Receber(TSessaoComPort::Escapar(bytes), devolvido);
  VERIFICAR(devolvido.Dados == bytes);
  VERIFICAR(devolvido.Resposta.empty());
  return 0;
}
