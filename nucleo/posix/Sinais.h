#pragma once
// SIGINT, SIGTERM and SIGHUP close the tool as a user would, so the
// settings are saved and the port released before the program ends. POSIX
// only.

#include "Eventos.h"

#include <functional>
#include <memory>

namespace Balanca {

// Holds SIGINT, SIGTERM and SIGHUP back until FecharAoReceberSinal takes
// them: the first thing main does, so that one sent while the tool starts
// closes it in order once its loop runs, instead of killing it halfway.
// Threads started meanwhile (the log's writer) keep them held for good.
void ReterSinaisDeFecho();

// AFechar runs in the face's event loop (AEventos), never inside the signal
// handler; for as long as the caller keeps the watch returned. Once only
// per program. The signals held since ReterSinaisDeFecho, and any already
// sent, come through from here on.
std::unique_ptr<TVigia> FecharAoReceberSinal(TEventos& AEventos, std::function<void()> AFechar);

} // namespace Balanca
