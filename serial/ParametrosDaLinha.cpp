/*
 * Translates line settings into the driver's terms: a baud rate through a table, a parity letter
 * through a switch. VelocidadeSuportada asks the same lookup, so a speed is supported exactly when
 * it has a row. Unknown values give nullopt, with no nearest match.
 */
#include "ParametrosDaLinha.h"
#include "VelocidadeSuportada.h"

namespace Balanca {

namespace {

struct TVelocidade {
  int Baud;
  TCodigoDaVelocidade Codigo;
};

// One row per speed, with the code for this system's driver beside it.
#ifdef _WIN32
#define BALANCA_VELOCIDADE(N)                                                                      \
  { N, N }
#else
// The paste makes 9600 into { 9600, B9600 }, so N must be a literal number for which termios has a
// constant.
#define BALANCA_VELOCIDADE(N)                                                                      \
  { N, B##N }
#endif

constexpr TVelocidade Velocidades[] = {
    BALANCA_VELOCIDADE(300),    BALANCA_VELOCIDADE(600),    BALANCA_VELOCIDADE(1200),
    BALANCA_VELOCIDADE(2400),   BALANCA_VELOCIDADE(4800),   BALANCA_VELOCIDADE(9600),
    BALANCA_VELOCIDADE(19200),  BALANCA_VELOCIDADE(38400),  BALANCA_VELOCIDADE(57600),
    BALANCA_VELOCIDADE(115200), BALANCA_VELOCIDADE(230400), BALANCA_VELOCIDADE(460800),
};

#undef BALANCA_VELOCIDADE

} // namespace

std::optional<TCodigoDaVelocidade> CodigoDaVelocidade(int ABaud) {
  for (const TVelocidade& velocidade : Velocidades)
    if (velocidade.Baud == ABaud)
      return velocidade.Codigo;
  return std::nullopt;
}

bool VelocidadeSuportada(int ABaud) { return CodigoDaVelocidade(ABaud).has_value(); }

// Either case is taken; another letter, such as 'M', gives nullopt.
std::optional<TParidade> LerParidade(char AParidade) {
  switch (AParidade) {
  case 'N':
  case 'n':
    return TParidade::Nenhuma;
  case 'E':
  case 'e':
    return TParidade::Par;
  case 'O':
  case 'o':
    return TParidade::Impar;
  default:
    return std::nullopt;
  }
}

} // namespace Balanca
