#pragma once
// The watch that wakes the immediate monitor when bytes arrive on its port:
// the one part of that monitor each system does its own way. POSIX watches
// the port's descriptor (VigiaDaPortaPosix.cpp); Windows, an event that an
// overlapped WaitCommEvent signals (VigiaDaPortaWin.cpp).

#include "BlockSerial.h"
#include "Eventos.h"

#include <functional>
#include <memory>
#include <string>

namespace Balanca {

// AChegaram runs on the face's loop while bytes wait on APorta, open, until
// the watch is gone; it may destroy the watch from inside. AFalhou runs with
// the error's message when the system stops telling (Windows only); the
// watch then calls no more. Raises ESynaSerError when the watch cannot
// begin. The watch must go before the port closes.
std::unique_ptr<TVigia> VigiarPorta(TEventos& AEventos, TBlockSerial& APorta,
                                    std::function<void()> AChegaram,
                                    std::function<void(const std::string&)> AFalhou);

// ACabe runs on the face's loop while APorta can take more output, until
// the watch is gone: on POSIX while its descriptor is writable, on Windows
// while EscreverOQueCabe has no write under way.
std::unique_ptr<TVigia> VigiarEspacoNaPorta(TEventos& AEventos, TBlockSerial& APorta,
                                            std::function<void()> ACabe);

// AAviso runs on the face's loop with each notice the ports the tool makes
// itself have for the log (PortaPropria.h), until the watch is gone.
// POSIX only: Windows makes no such ports, and this returns nothing there.
std::unique_ptr<TVigia> VigiarAvisosDasPortas(TEventos& AEventos,
                                              std::function<void(const std::string&)> AAviso);

} // namespace Balanca
