/*
 * Holds the faults to play on the line and applies them to each reply. Definir sets one fault per
 * call and leaves the others as they were; ResponderPedido then spends the counts, one per reply
 * affected, while the delay stays until it is changed. Bad arguments end in Recusar, which throws
 * before anything is assigned.
 */
#include "FalhasNaLinha.h"

#include "Erros.h"
#include "TextoDeBytes.h"

#include <algorithm>
#include <charconv>

namespace Balanca {

namespace {

[[noreturn]] void Recusar(std::string_view AArgumentos, std::string_view AMotivo) {
  throw EFilerError("falha inválida: \"" + TextoVisivel(AArgumentos) + "\" (" +
                    std::string(AMotivo) + ")");
}

unsigned long long LerInteiro(std::string_view AArgumentos, std::string_view ATexto,
                              unsigned long long AMaximo) {
  unsigned long long valor = 0;
  const auto [fim, erro] = std::from_chars(ATexto.data(), ATexto.data() + ATexto.size(), valor);
  // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
  // end check refuses it. A minus sign or a leading space fails too.
  if (ATexto.empty() || erro != std::errc() || fim != ATexto.data() + ATexto.size())
    Recusar(AArgumentos, "esperado um número inteiro");
  if (valor > AMaximo)
    Recusar(AArgumentos, "no máximo " + std::to_string(AMaximo));
  return valor;
}

void Contar(unsigned long long& AContagem, std::string& AFalhas, std::string_view ANome) {
  // Without this stop, the unsigned count would wrap from zero to a huge number.
  if (AContagem == 0)
    return;
  --AContagem;
  AFalhas += AFalhas.empty() ? "" : " ";
  AFalhas += ANome;
}

} // namespace

void TFalhasNaLinha::Definir(std::string_view AArgumentos) {
  const auto espaco = AArgumentos.find(' ');
  const std::string_view tipo = AArgumentos.substr(0, espaco);
  const std::string_view valor =
      espaco == std::string_view::npos ? std::string_view() : AArgumentos.substr(espaco + 1);
  // "nenhuma" with a value after it is not taken here and falls through to the refusal below.
  if (tipo == "nenhuma" && valor.empty()) {
    *this = TFalhasNaLinha();
    return;
  }
  if (tipo == "atraso") {
    FAtrasoMs = static_cast<int>(LerInteiro(AArgumentos, valor, AtrasoMaximoMs));
    return;
  }
  // The new number replaces what was left of the count; 0 turns that fault off.
  unsigned long long* contagem = tipo == "silencio" ? &FSilencio
                                 : tipo == "corte"  ? &FCorte
                                 : tipo == "ruido"  ? &FRuido
                                                    : nullptr;
  if (!contagem)
    Recusar(AArgumentos, "use silencio N, atraso MS, corte N, ruido N ou nenhuma");
  *contagem = LerInteiro(AArgumentos, valor, ContagemMaxima);
}

TFalhasNaLinha::TResposta TFalhasNaLinha::ResponderPedido(const std::string& AQuadro) {
  TResposta resposta;
  // Silence comes first and returns, so a request left unanswered spends no cut or noise.
  if (FSilencio > 0) {
    Contar(FSilencio, resposta.Falhas, "silencio");
    resposta.Enviar = false;
    return resposta;
  }
  resposta.Bytes = AQuadro;
  resposta.AtrasoMs = FAtrasoMs;
  if (FAtrasoMs > 0)
    resposta.Falhas = "atraso";
  if (FCorte > 0) {
    Contar(FCorte, resposta.Falhas, "corte");
    resposta.Bytes = QuadroCortado(AQuadro);
  }
  if (FRuido > 0) {
    Contar(FRuido, resposta.Falhas, "ruido");
    // Noise goes in after the cut, so the cut is measured on the frame alone and both can hit one
    // reply.
    resposta.Bytes.insert(0, BytesDeRuido);
  }
  return resposta;
}

bool TFalhasNaLinha::Nenhuma() const {
  return FSilencio == 0 && FAtrasoMs == 0 && FCorte == 0 && FRuido == 0;
}

std::string TFalhasNaLinha::Descrever() const {
  if (Nenhuma())
    return "nenhuma";
  return "silencio=" + std::to_string(FSilencio) + " atraso=" + std::to_string(FAtrasoMs) +
         " corte=" + std::to_string(FCorte) + " ruido=" + std::to_string(FRuido);
}

std::string QuadroCortado(const std::string& AQuadro) {
  if (AQuadro.size() < 3)
    return AQuadro.substr(0, 1);
  // Seven bytes keep 3; three bytes would keep 1, so the minimum raises it to 2.
  return AQuadro.substr(0, std::max<std::size_t>(2, AQuadro.size() / 2));
}

} // namespace Balanca
