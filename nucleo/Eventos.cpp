/*
 * Gives faces without Windows event objects a VigiarEvento that always throws.
 */
#include "Eventos.h"

#include <stdexcept>

namespace Balanca {

std::unique_ptr<TVigia> TEventos::VigiarEvento(void*, std::function<void()>) {
  throw std::logic_error("só o Windows tem objetos de evento a vigiar");
}

} // namespace Balanca
