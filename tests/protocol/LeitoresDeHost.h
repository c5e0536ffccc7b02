#pragma once
// How hosts read each model's frame, written from what their code does and
// not from ours: a host takes our bytes back to a weight or a status, so a
// frame that a host would misread fails here.

#include "LeitoresDosHosts.h"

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

// One frame as one read of the ACBr model named (LeitoresDosHosts.h):
// its codes -1, -2 and -10 as the three statuses, -9 as unreadable, and any
// other number as a weight.
TLidoPeloHost LerComoAcbr(TModeloAcbr AModelo, std::string_view AQuadro);

// The 23-byte priced frame: weight and status as ACBr Toledo reads them;
// total and price, which no host here reads, where the frame's layout puts
// them (S2 bit 0 the total's seventh digit).
TLidoPeloHost LerQuadroPrixA(std::string_view AQuadro);

} // namespace Balanca::Testes
