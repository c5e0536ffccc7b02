#pragma once
// The control channel's commands, in one table that both ends read: the
// tool executes them (Comandos.h) and balanca-controle checks a command
// line and lists them in its help from it.
//
// On the wire a client sends the command's words joined by spaces and a
// line break; the tool answers a first line "ok", "erro" or "negado", then
// the output or the message, and closes ("trafego" keeps it open).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca::Controle {

enum class TComando { Peso, Gerar, Enviar, Sobrepeso, Instavel, Negativo, Monitorar, Porta, Estado,
                      Trafego, Protocolo, Preco };

struct TVerbete {
  std::string_view Nome;
  TComando Comando;
  // The argument as the help shows it ("" when none), and the only values
  // it may take when it is a choice (empty when any).
  std::string_view Argumento;
  std::span<const std::string_view> Valores;
  std::string_view Descricao;
  bool TemArgumento() const { return !Argumento.empty(); }
};

std::span<const TVerbete> Vocabulario();
const TVerbete* AcharVerbete(std::string_view ANome);

// The help's lines, one per command.
std::string ListaDeComandos();

// Whether AArgumento suits AVerbete: "" when it does, else the message
// (the number of words, or a value that is not one of the choices).
std::string ProblemaNoArgumento(const TVerbete& AVerbete, bool ATemArgumento,
                                std::string_view AArgumento);

} // namespace Balanca::Controle
