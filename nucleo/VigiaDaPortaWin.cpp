#include "VigiaDaPorta.h"

#include "AvisoDeBytesWin.h"
#include "TextoWin.h"

namespace Balanca {

namespace {

// Worded as the port's own failures are: "Communication error 995: ... (COM1)".
ESynaSerError ErroDaPorta(DWORD ACodigo, const std::string& ADispositivo) {
  return ESynaSerError(static_cast<int>(ACodigo),
                       TextoDoErroDoSistema(ACodigo) + " (" + ADispositivo + ")");
}

// The window's watch on the arrival event, and the event's wait: the watch
// goes first, so that nothing waits on an event about to close.
class TVigiaDaPortaWin : public TVigia {
public:
  TVigiaDaPortaWin(std::shared_ptr<TAvisoDeBytesWin> AAviso, std::unique_ptr<TVigia> AVigia)
      : FAviso(std::move(AAviso)), FVigia(std::move(AVigia)) {}
  ~TVigiaDaPortaWin() override {
    FVigia.reset();
    FAviso.reset();
  }
  TVigiaDaPortaWin(const TVigiaDaPortaWin&) = delete;
  TVigiaDaPortaWin& operator=(const TVigiaDaPortaWin&) = delete;

private:
  std::shared_ptr<TAvisoDeBytesWin> FAviso;
  std::unique_ptr<TVigia> FVigia;
};

} // namespace

std::unique_ptr<TVigia> VigiarPorta(TEventos& AEventos, TBlockSerial& APorta,
                                    std::function<void()> AChegaram,
                                    std::function<void(const std::string&)> AFalhou) {
  auto aviso = std::make_shared<TAvisoDeBytesWin>(static_cast<HANDLE>(APorta.HandleDaPorta()));
  if (const DWORD erro = aviso->Rearmar())
    throw ErroDaPorta(erro, APorta.Device());
  // After each call the event is made to tell anew, unless the call
  // destroyed the watch: then the wait is already gone with it.
  std::weak_ptr<TAvisoDeBytesWin> avisoDaChamada = aviso;
  auto tratar = [avisoDaChamada, AChegaram = std::move(AChegaram), AFalhou = std::move(AFalhou),
                 dispositivo = APorta.Device()] {
    AChegaram();
    DWORD erro = 0;
    if (const std::shared_ptr<TAvisoDeBytesWin> vivo = avisoDaChamada.lock())
      erro = vivo->Rearmar();
    // Not while holding it: AFalhou stops the watch and closes the port.
    if (erro)
      AFalhou(ErroDaPorta(erro, dispositivo).what());
  };
  std::unique_ptr<TVigia> vigia = AEventos.VigiarEvento(aviso->Evento(), std::move(tratar));
  return std::make_unique<TVigiaDaPortaWin>(std::move(aviso), std::move(vigia));
}

// The event stays signalled while the port's last write is over, and the
// next write resets it: ACabe runs until it has written what waits.
std::unique_ptr<TVigia> VigiarEspacoNaPorta(TEventos& AEventos, TBlockSerial& APorta,
                                            std::function<void()> ACabe) {
  return AEventos.VigiarEvento(APorta.EventoDaEscrita(), std::move(ACabe));
}

std::unique_ptr<TVigia> VigiarAvisosDasPortas(TEventos&,
                                              std::function<void(const std::string&)>) {
  return nullptr;
}

} // namespace Balanca
