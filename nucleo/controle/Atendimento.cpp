/*
 * Turns one command line into an answer; a std::exception from Executar is logged and returned as
 * "erro".
 */
#include "Atendimento.h"

#include "EventosDeTrafego.h"
#include "Registro.h"
#include "TextoDeBytes.h"

#include <exception>

namespace Balanca::Controle {

TAtendimento Atender(TComportamento& AComportamento, TComandosDeControle& AComandos,
                     const std::string& ALinha) {
  // Set before the first log call so that the command's JSON lines carry "controle"; the
  // destructor restores the previous origin.
  const TOrigemNoRegistro origem("controle");
  RegistrarNoTrafego(LinhaDeComando(TextoVisivel(ALinha)));
  // Matched whole: "trafego" with a trailing space goes to Executar.
  if (ALinha == "trafego" || ALinha == "trafego --json")
    return {"", "", true, ALinha != "trafego"};
  try {
    return {"ok", AComandos.Executar(ALinha)};
  } catch (const std::exception& erro) {
    AComportamento.RegistrarErro(erro.what(), false);
    return {"erro", TextoDoErroPadrao(erro.what()) + "\n"};
  }
}

std::string TextoDeCanalOcupado(std::size_t AMaximas) {
  return "canal de controle ocupado: " + std::to_string(AMaximas) + " conexões abertas\n";
}

} // namespace Balanca::Controle
