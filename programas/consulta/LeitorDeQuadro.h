#pragma once
// Gathers the bytes of one reply as they arrive, in whatever chunks the
// driver hands them over, until a whole frame STX ... ETX is in.

#include <cstddef>
#include <string>
#include <string_view>

namespace Balanca::Consulta {

class TLeitorDeQuadro {
public:
  // Adds a chunk. Bytes that come after the frame is complete are kept in
  // Recebido but do not change the frame.
  void Acrescentar(std::string_view APedaco);

  bool Completo() const { return FFimCarga != std::string::npos; }

  // Every byte received, as it came: noise before STX included, so the user
  // sees what the line really carried.
  const std::string& Recebido() const { return FRecebido; }

  // The bytes between STX and ETX; empty until the frame is complete. A
  // second STX before the ETX starts the frame over: the line resynchronised.
  std::string_view Carga() const;

private:
  std::string FRecebido;
  std::size_t FInicioCarga = std::string::npos;
  std::size_t FFimCarga = std::string::npos;
};

} // namespace Balanca::Consulta
