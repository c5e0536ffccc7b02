#pragma once
// ACBr's four readers of the status-word frame (TACBrBAL models Toledo,
// Toledo2090, Toledo2090N and Toledo9091_8530_8540), as the host's source
// parses what one read returned: the same offsets, divisors, line split and
// status letters, and the same code for what it cannot take (-9 no reply or
// an exception, 0 nothing parsed, -1 unstable, -2 negative, -10 overload).
// Written from the host's code, not from our frames: a frame the host
// misreads is misread here.

#include <string_view>

namespace Balanca::Testes {

// What LePeso returns.
using TPesoDoAcbr = double;
inline constexpr TPesoDoAcbr AcbrSemResposta = -9;

enum class TLeitorAcbrP03 { Toledo, Toledo2090, Toledo2090N, Toledo9091 };

// One TACBrBAL object of the model: Toledo keeps the divisor a frame set
// (a field set to 1000 only when the object is made, to 100 by a P03 frame
// with SWA bit 3, never back), so a reader lives as long as the host's
// object.
class TLeitorAcbrDeP03 {
public:
  explicit TLeitorAcbrDeP03(TLeitorAcbrP03 AModelo) : FModelo(AModelo) {}

  // Whether the model empties the input before its request (Toledo2090
  // does not: its own request leaves the purge out).
  bool LimpaAntesDoPedido() const { return FModelo != TLeitorAcbrP03::Toledo2090; }
  // AResposta: everything the one read after the request returned.
  TPesoDoAcbr Ler(std::string_view AResposta);

private:
  TPesoDoAcbr LerToledo(std::string_view AResposta);

  TLeitorAcbrP03 FModelo;
  double FDivisorDoToledo = 1000;
};

// A reading set on the scale, and what each reader can say of it: Toledo
// knows statuses only as letters in the weight field, 2090 knows overload
// alone (motion keeps the weight, a negative sign on a zero field gives 0),
// 2090N all three, 9091 none (the weight as display counts, 0 for a
// status).
struct TLeituraEsperada {
  const char* Leitura; // as `peso` takes it, or IIIII, NNNNN, SSSSS
  TPesoDoAcbr Toledo, Toledo2090, Toledo2090N, Toledo9091;

  TPesoDoAcbr Esperado(TLeitorAcbrP03 ALeitor) const {
    switch (ALeitor) {
    case TLeitorAcbrP03::Toledo:
      return Toledo;
    case TLeitorAcbrP03::Toledo2090:
      return Toledo2090;
    case TLeitorAcbrP03::Toledo2090N:
      return Toledo2090N;
    case TLeitorAcbrP03::Toledo9091:
      return Toledo9091;
    }
    return AcbrSemResposta;
  }
};

inline constexpr TLeituraEsperada LeiturasP03[] = {
    {"0,045", 0.045, 0.045, 0.045, 45},
    {"1,000", 1, 1, 1, 1000},
    {"7,318", 7.318, 7.318, 7.318, 7318},
    {"12,345", 12.345, 12.345, 12.345, 12345},
    {"IIIII", -1, 0, -1, 0},
    {"NNNNN", -2, 0, -2, 0},
    {"SSSSS", -10, -10, -10, 0},
};

} // namespace Balanca::Testes
