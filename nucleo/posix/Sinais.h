#pragma once
// SIGINT, SIGTERM and SIGHUP close the tool as a user would, so the
// settings are saved and the port released before the program ends. POSIX
// only.

#include "Eventos.h"

#include <functional>
#include <memory>

namespace Balanca {

// AFechar runs in the face's event loop (AEventos), never inside the signal
// handler; for as long as the caller keeps the watch returned. Once only
// per program.
std::unique_ptr<TVigia> FecharAoReceberSinal(TEventos& AEventos, std::function<void()> AFechar);

} // namespace Balanca
