#include "VigiaDaPorta.h"

#include "PortaPropria.h"

namespace Balanca {

// A readable descriptor says it all, and says it until read; a host gone
// shows as a read that fails, in AChegaram's own hands.
std::unique_ptr<TVigia> VigiarPorta(TEventos& AEventos, TBlockSerial& APorta,
                                    std::function<void()> AChegaram,
                                    std::function<void(const std::string&)>) {
  return AEventos.Vigiar(APorta.Descritor(), false, std::move(AChegaram));
}

std::unique_ptr<TVigia> VigiarEspacoNaPorta(TEventos& AEventos, TBlockSerial& APorta,
                                            std::function<void()> ACabe) {
  return AEventos.Vigiar(APorta.Descritor(), true, std::move(ACabe));
}

std::unique_ptr<TVigia> VigiarAvisosDasPortas(TEventos& AEventos,
                                              std::function<void(const std::string&)> AAviso) {
  return AEventos.Vigiar(DescritorDosAvisosDasPortas(), false, [AAviso = std::move(AAviso)] {
    for (const std::string& aviso : TirarAvisosDasPortas())
      AAviso(aviso);
  });
}

} // namespace Balanca
