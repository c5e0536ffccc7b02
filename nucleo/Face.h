#pragma once
// What the core asks of a face: to redraw the state it shows, and to show
// an error the way it shows errors. The state itself (the current reading,
// the selected port, monitoring ticked) lives in TComportamento; a face tells
// the core what the user did and reads the state back when told it changed.

#include <string>

namespace Balanca {

class TFace {
public:
  virtual ~TFace() = default;

  // The reading, the selected port or the monitoring box changed: draw
  // them again from TComportamento's getters.
  virtual void EstadoMudou() = 0;

  // The default error box and the request monitor's dialog, both modal in a
  // window; AMensagem as raised, in UTF-8. A face with no window has
  // already seen it in the traffic log.
  virtual void MostrarErroPadrao(const std::string& AMensagem) = 0;
  virtual void MostrarErroDoMonitor(const std::string& AMensagem) = 0;
  // Whether the two above show anything: the log says where an error went.
  virtual bool MostraErros() const { return true; }
};

} // namespace Balanca
