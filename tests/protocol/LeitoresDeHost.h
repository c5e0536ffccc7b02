#pragma once
// How hosts read each model's frame, written from what their code does and
// not from ours: a host takes our bytes back to a weight or a status, so a
// frame that a host would misread fails here.

#include <string>
#include <string_view>

namespace Balanca::Testes {

struct TLidoPeloHost {
  // "peso", "instavel", "negativo", "sobrepeso", "fora da faixa", or
  // "ilegivel" when the host could not take the frame at all.
  std::string Estado;
  double Quilos = 0.0;
  double Total = 0.0;     // prix-a, in reais
  double PrecoPorKg = 0.0; // prix-a, in reais
};

// Frames with a payload between STX and ETX (or CR for p05): the last STX up
// to the next ETX or CR; I, N, S by the first letter; a payload with a
// decimal separator is kilograms as written, digits are divided by
// ADivisor (1000 for grams, 100 for hundredths).
TLidoPeloHost LerQuadroDePayload(std::string_view AQuadro, double ADivisor);

// The 23-byte priced frame: CR 21 bytes after STX, the checksum over STX to
// CR checked, S1 bit 0 motion and bit 3 out of range, weight decimals by S2
// bit 3.
TLidoPeloHost LerQuadroPrixA(std::string_view AQuadro);

} // namespace Balanca::Testes
