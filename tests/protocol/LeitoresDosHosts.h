#pragma once
// The host libraries' own parsing of one read, as /work/shared's measured
// facts give it (offsets, divisors, terminators, status letters): ACBr's
// TACBrBAL models, Gerene.Balanca, nodebal and stoqdrivers. What a parser
// gives back is what the host's call returns, as text: a weight in kg
// ("7.318"), an ACBr code ("-1" unstable, "-2" negative, "-10" overload,
// "-9" no reply, "0" nothing parsed), or the error the host raises. The read
// loops that feed them are the tests' (TestesLeitoresDosHosts.cpp).

#include <optional>
#include <string>
#include <string_view>

namespace Balanca::Testes {

// Kilograms as the tables write them: "1", "7.318", "12.34", "-0.12".
std::string TextoDeQuilos(double AQuilos);

enum class TModeloAcbr { Toledo, Filizola, Ramuza, Generica, Magellan, Digitron };

// One TACBrBAL object: Toledo's and Magellan's divisor is a field that a
// frame with S2 (or SWA) bit 3 sets to 100 and nothing sets back, so one
// reader is kept for a whole run, as a host keeps its object.
class TLeitorAcbr {
public:
  explicit TLeitorAcbr(TModeloAcbr AModelo);

  // "W" after the purge for Magellan, ENQ for the rest.
  char Pedido() const;
  // Filizola and Genérica ask again while the result is exactly -1 and
  // time is left.
  bool RepeteEnquantoInstavel() const;
  // The result of one read ("-9" when it was empty).
  std::string Interpretar(std::string_view ALido);

private:
  std::string InterpretarToledo(std::string_view ALido);
  std::string InterpretarMagellan(std::string_view ALido);

  TModeloAcbr FModelo;
  double FDivisor;
};

enum class TModeloGerene { Toledo, Filizola };

// Gerene's parse of what was waiting: Toledo takes the five characters
// before the last byte, Filizola the last five; I/N/S first raise its
// ArgumentException ("Peso instável", "Peso negativo", "Sobrecarga"), the
// rest goes to decimal.Parse, which skips white space (CR among it, ETX
// not) and raises FormatException on anything else.
std::string InterpretarGerene(TModeloGerene AModelo, std::string_view ALido);

enum class TModeloNodebal { Grama, Kilo };

// nodebal's reader of the chunks that came since its request: Grama takes
// the first chunk and raises "Invalid weight response" unless it is STX,
// digits (grams), ETX; Kilo waits on until STX, kg with a comma, ETX has
// come (nothing while it waits: its time-out then).
std::optional<std::string> InterpretarNodebal(TModeloNodebal AModelo, std::string_view AChegado);

// stoqdrivers' PrixIII: the reply up to ETX must be STX, exactly five
// digits (grams), ETX; anything else is its InvalidReply.
std::string InterpretarPrixIII(std::string_view AResposta);

} // namespace Balanca::Testes
