#pragma once
// The status-word frame (p03) of Toledo's indicators, in the variant each
// host reader takes right. ACBr's four readers of this family disagree on
// decimals, on SWC, on how many frames one read must hold and on where the
// statuses are, so no one frame serves them all; the model named here
// picks the bytes, and the default suits the most readers.

#include <optional>
#include <string>
#include <string_view>

namespace Balanca {

struct TPesagem;
struct TAjustesDoProtocolo;

enum class TModeloP03 {
  // ACBr's Toledo class (its P03 path), and 9091 as display counts: one
  // frame, SWA bit 3 only for two decimals, statuses as letters in the
  // weight field.
  Toledo,
  // ACBr's Toledo2090: two frames per write (it reads the second line),
  // the weight as kilograms with a point, x/r/s in SWB.
  Toledo2090,
  // ACBr's Toledo2090N: two frames per write (its reads of less than 32
  // bytes come out 0), three decimals, x/r/s in SWB.
  Toledo2090N,
  // ACBr's Toledo9091_8530_8540: one frame, SWC a space, digits only; the
  // host takes the field as display counts and has no statuses.
  Toledo9091,
  // The bits as the status-word description gives them, for hosts that
  // decode SWA and SWB as an indicator sets them.
  Indicador,
};

// The names users type ("toledo", "2090", "2090n", "9091", "indicador"),
// and back; unknown names give nothing.
std::string_view NomeDoModeloP03(TModeloP03 AModelo);
std::optional<TModeloP03> ModeloP03PorNome(std::string_view ANome);
// Every name, comma separated, for the message that refuses an unknown one.
std::string NomesDosModelosP03();

// What one reply or one streamed emission of the model writes: one frame,
// or the same frame twice for the readers that need two in one read.
std::string QuadroP03(const TPesagem& APesagem, const TAjustesDoProtocolo& AAjustes);

// The 7-bit two's complement of the sum of the bytes' low 7 bits.
unsigned char SomaP03(std::string_view ABytes);

} // namespace Balanca
