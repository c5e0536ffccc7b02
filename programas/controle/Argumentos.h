#pragma once
// The command line of balanca-controle.

#include <stdexcept>
#include <string>
#include <vector>

namespace Balanca::Controle {

// How long the tool has to answer when --tempo-limite is not given. A live
// tool answers in milliseconds; the slowest answer is a command that sends a
// frame to a host that does not read, which gives up after its 1 s send
// limit, possibly behind a tick doing the same. Five seconds is more than
// twice that, and short enough that a script notices a frozen tool quickly.
inline constexpr int TempoLimitePadraoS = 5;

struct TArgumentosControle {
  std::string ArquivoIni;                // --ini; empty: the one beside balanca-controle
  std::string Comando;                   // the command's words joined by spaces
  std::vector<std::string> Palavras;     // the same, one by one
  int TempoLimiteS = TempoLimitePadraoS; // --tempo-limite; 0: no limit
  std::string PastaDoCanal;              // --canal; empty: BALANCA_CANAL, or the user's own
  bool Ajuda = false;
  bool Versao = false;
};

class EArgumentoInvalido : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Knows each command's name and how many words follow it; the values
// themselves are the tool's to judge.
TArgumentosControle LerArgumentos(const std::vector<std::string>& AArgumentos);

std::string TextoDeUso();

// The settings file of a balanca-virtual beside this executable: the
// balanca-virtual.INI in its folder (Executavel.h), or for an installed
// program the user's own (LugarDoIni.h); empty when the system cannot tell.
std::string ArquivoIniAoLado();

} // namespace Balanca::Controle
