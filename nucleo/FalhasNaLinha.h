#pragma once
// Faults a real cable and scale show a host: a reply that never comes, one
// that comes late, one cut short, one behind noise. They apply to replies to
// requests, in either reply mode; a button's frame is the user's own act and
// goes out whole.

#include <string>
#include <string_view>

namespace Balanca {

class TFalhasNaLinha {
public:
  // "silencio N", "atraso MS", "corte N", "ruido N" or "nenhuma", as the
  // command `falha` takes them. Throws EFilerError, changing nothing, for
  // anything else.
  void Definir(std::string_view AArgumentos);

  // What answers a request whose reply would be AQuadro. Counts one reply
  // off each fault in force.
  struct TResposta {
    bool Enviar = true;   // false: the request gets no reply
    std::string Bytes;    // what goes on the wire
    int AtrasoMs = 0;     // how long the reply waits
    std::string Falhas;   // the faults applied, for the traffic log
    bool operator==(const TResposta&) const = default;
  };
  TResposta ResponderPedido(const std::string& AQuadro);

  int AtrasoMs() const { return FAtrasoMs; }
  bool Nenhuma() const;
  // "silencio=2 atraso=0 corte=0 ruido=0", or "nenhuma".
  std::string Descrever() const;

  // The bytes put before a reply with noise: never STX, ETX, CR or ENQ, so
  // that they read as garbage and not as a frame of their own.
  static constexpr std::string_view BytesDeRuido = "\xFF\xE0\xFC";

  // Counts above this are typing slips: a host test asks a few at a time.
  static constexpr unsigned long long ContagemMaxima = 1000000;
  // A delay above a minute outlasts every host's own time-out many times.
  static constexpr int AtrasoMaximoMs = 60000;

private:
  unsigned long long FSilencio = 0;
  int FAtrasoMs = 0;
  unsigned long long FCorte = 0;
  unsigned long long FRuido = 0;
};

// A frame cut short: STX and part of what follows, never the end.
std::string QuadroCortado(const std::string& AQuadro);

} // namespace Balanca
