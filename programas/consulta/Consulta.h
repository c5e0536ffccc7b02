#pragma once
// The road of the host's requests: flush, ENQ, wait for a frame, report.

#include "Argumentos.h"
#include "PortaDoHost.h"

#include <ostream>

namespace Balanca::Consulta {

// Sends AArgumentos.Quantidade requests on APorta, one line per request on
// ASaida. True when every request got a whole frame back in time.
bool ConsultarBalanca(TPortaDoHost& APorta, const TArgumentos& AArgumentos, std::ostream& ASaida);

} // namespace Balanca::Consulta
