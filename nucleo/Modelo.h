#pragma once
// The scale model the tool plays: its protocol and the settings a real
// scale of that model has (the line, the price per kg, p03's reader,
// decimals, checksum and continuous sending). Read from [CONFIG] and the command line;
// the defaults are the plain scale, 9600 8N1.

#include "Protocolos.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca {

// A setting of the model that cannot be used; the message says what is
// accepted.
class EAjusteDoModelo : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

struct TLinhaSerial {
  int Baud = 9600;
  int Bits = 8;
  char Paridade = 'N'; // 'N', 'E' or 'O'
  int Parada = 1;      // stop bits: 1 or 2
};

struct TModelo {
  TProtocolo Protocolo = TProtocolo::Padrao;
  TAjustesDoProtocolo Ajustes;
  TLinhaSerial Linha;
  long long PrecoPorKg = 0; // centavos
  // p03: frames sent every IntervaloContinuo ms while monitoring, as
  // indicators set to stream do, besides the answers to ENQ.
  bool EnvioContinuo = false;
  int IntervaloContinuo = 200;
};

// [CONFIG] keys, as the settings file writes them.
inline constexpr std::string_view ChaveProtocolo = "Protocolo";
inline constexpr std::string_view ChaveLinha = "Linha";
inline constexpr std::string_view ChaveCasasDecimaisP03 = "CasasDecimaisP03";
inline constexpr std::string_view ChaveChecksumP03 = "ChecksumP03";
inline constexpr std::string_view ChaveIncrementoP03 = "IncrementoP03";
inline constexpr std::string_view ChaveModeloP03 = "ModeloP03";
inline constexpr std::string_view ChaveEnvioContinuo = "EnvioContinuo";
inline constexpr std::string_view ChaveIntervaloContinuo = "IntervaloContinuo";

// The protocol named ANome; an unknown name raises with every name.
TProtocolo LerProtocolo(std::string_view ANome);
// "9600,8,N,1": baud, data bits (5 to 8), parity (N, E or O), stop bits
// (1 or 2); raises with the expected form otherwise.
TLinhaSerial LerLinha(std::string_view ATexto);
std::string TextoDaLinha(const TLinhaSerial& ALinha);

// The model [CONFIG] of AArquivoIni describes; a key left out keeps its
// default, a key with a value that cannot be used raises with the key named.
TModelo LerModeloDoIni(const std::string& AArquivoIni);

} // namespace Balanca
