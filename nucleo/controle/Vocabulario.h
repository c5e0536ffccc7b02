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
                      Trafego, Protocolo, Preco, Falha, Estabilizar, Cenario, Aguardar };

struct TVerbete {
  std::string_view Nome;
  TComando Comando;
  // The argument as the help shows it ("" when none), and the only values
  // it may take when it is a choice (empty when any).
  std::string_view Argumento;
  std::span<const std::string_view> Valores;
  std::string_view Descricao;
  // How many words the argument takes, when not exactly one (or none when
  // there is no argument); -1: that default.
  int Minimo = -1;
  int Maximo = -1;
  // A state command: one a scenario may play.
  bool DeEstado = false;
  // balanca-controle runs it itself; the tool never gets it.
  bool DoCliente = false;
  bool TemArgumento() const { return !Argumento.empty(); }
  int MinimoDePalavras() const { return Minimo >= 0 ? Minimo : TemArgumento() ? 1 : 0; }
  int MaximoDePalavras() const { return Maximo >= 0 ? Maximo : TemArgumento() ? 1 : 0; }
};

std::span<const TVerbete> Vocabulario();
const TVerbete* AcharVerbete(std::string_view ANome);

// The help's lines, one per command.
std::string ListaDeComandos();

// Whether an argument of APalavras words, the first APrimeira, suits
// AVerbete: "" when it does, else the message (the number of words, or a
// value that is not one of the choices).
std::string ProblemaNoArgumento(const TVerbete& AVerbete, std::size_t APalavras,
                                std::string_view APrimeira);

// The argument's words as the tool reads them from a command line: split at
// spaces, except for a command of one word at most, whose argument is the
// whole rest (a file's path may hold spaces).
std::vector<std::string> PalavrasDoArgumento(const TVerbete& AVerbete, std::string_view AArgumento);

} // namespace Balanca::Controle
