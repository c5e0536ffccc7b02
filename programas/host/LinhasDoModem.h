#pragma once
// The modem-line requests answered as a serial port wired to a powered scale
// through a null-modem cable answers them: DTR and RTS follow the host, DSR,
// CTS and CD are up, and no line ever changes.

#include "Alvo.h"
#include "PortasAbertas.h"

#include <cstdint>

namespace Balanca::Host {

struct TResposta {
  bool Esperar = false; // TIOCMIWAIT: no answer until the port closes
  int Erro = 0;         // an errno, or 0
};

// ARequisicao and AArgumento as the host passed them to ioctl; the argument
// is read from and written to the host's memory through AAlvo.
TResposta ResponderLinhas(unsigned long ARequisicao, std::uint64_t AArgumento, TLinhas& ALinhas,
                          const TAlvo& AAlvo);

} // namespace Balanca::Host
