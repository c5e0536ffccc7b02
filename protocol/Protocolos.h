#pragma once
// The scale models a host may be set up for. Each takes its own request byte
// and frames the current reading its own way; the default, "padrao", is the
// frame every host library reads (STX, five digits of grams, ETX).

#include "P03.h"
#include "Protocolo.h"

#include <optional>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr char CR = 0x0D;  // ends the frames of p05, prix-a and p03
inline constexpr char ACK = 0x06; // answers a price write

enum class TProtocolo { Padrao, P05, Magellan, Digitron, Quilos, PrixA, P03 };

// The name users type ("padrao", "p05", "magellan", "digitron", "quilos",
// "prix-a", "p03"), and back; unknown names give nothing.
std::string_view NomeDoProtocolo(TProtocolo AProtocolo);
std::optional<TProtocolo> ProtocoloPorNome(std::string_view ANome);
// Every name, comma separated, for the message that refuses an unknown one.
std::string NomesDosProtocolos();

// Settings that real scales of these models have.
struct TAjustesDoProtocolo {
  // p03: decimals of the weight field (3: grams; 2: tens of grams).
  int CasasDecimaisP03 = 3;
  // p03: a checksum byte after CR (an indicator's own setting; most hosts
  // never check it, and one that finds ETX there may misread the frame).
  bool ChecksumP03 = false;
  // p03: the indicator's increment (1, 2 or 5 units of the last digit);
  // the shown weight is a multiple of it.
  int IncrementoP03 = 1;
  // p03: whose reader the frame is written for (P03.h).
  TModeloP03 ModeloP03 = TModeloP03::Toledo;
};

// What the reading says the platter holds.
struct TPesagem {
  enum class TEstado { Peso, Instavel, Negativo, Sobrepeso, Texto };
  TEstado Estado = TEstado::Texto;
  long long Gramas = 0; // with Peso; negative for a negative number
};
TPesagem InterpretarLeitura(std::string_view ALeitura, const TFormatoNumero& AFormato);

// The bytes that ask this model for a reading, each on its own: ENQ, "W"
// for magellan, and both for p05 and prix-a, whose hosts include one that
// asks every model with "W".
std::string_view BytesDePedido(TProtocolo AProtocolo);
bool EhBytePedido(TProtocolo AProtocolo, char AByte);
// A received chunk is a request only when it is exactly one such byte.
bool EhPedido(TProtocolo AProtocolo, std::string_view ADados);

// The host's price write, STX, six digits of centavos per kg, ETX: the price
// it carries, or nothing when the chunk is not exactly one.
std::optional<long long> LerEscritaDePreco(std::string_view ADados);
// Only the priced model answers a price write (with ACK) and shows a total.
bool TemPreco(TProtocolo AProtocolo);
// The price of AGramas at APrecoPorKg, both in centavos, to the nearest
// centavo.
long long TotalEmCentavos(long long AGramas, long long APrecoPorKg);

// The most grams this model's weight field carries.
long long GramasMaximas(TProtocolo AProtocolo, const TAjustesDoProtocolo& AAjustes = {});

// The whole reply this model sends for ALeitura (a weight or a status code),
// with the price per kg in centavos where the model carries one.
std::string QuadroDaLeitura(TProtocolo AProtocolo, std::string_view ALeitura,
                            const TFormatoNumero& AFormato, long long APrecoPorKg,
                            const TAjustesDoProtocolo& AAjustes = {});

// The weight field of AQuadro, a frame of this model: what lies between STX
// and the end byte, or the six weight characters of prix-a and p03.
std::string CampoDePesoDoQuadro(TProtocolo AProtocolo, std::string_view AQuadro);

// Prix-a's total has six digits and a seventh of one bit (S2 bit 0): the
// most centavos its frame carries; a larger total goes as out of range.
inline constexpr long long TotalMaximoPrixA = 1999999;

// prix-a's checksum: the two's complement of the 8-bit sum of its bytes
// (p03's is in P03.h).
unsigned char SomaPrixA(std::string_view ABytes);

} // namespace Balanca
