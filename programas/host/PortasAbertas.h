#pragma once
// The modem lines of each open pseudo-terminal, kept per open file
// description, as a serial driver keeps them per open port: descriptors
// duplicated or inherited across fork share one state; a second open of the
// same device gets its own.
//
// We never hold the host's files open (that would keep a hang-up from
// reaching the other end): each description is remembered through an epoll
// instance that watches it, which the kernel empties when the last
// descriptor of that description closes, and kcmp compares a descriptor with
// the watched file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include <sys/types.h>

namespace Balanca::Host {

struct TLinhas {
  int Saidas; // TIOCM_DTR and TIOCM_RTS as the host last set them
};

struct TPortaAcompanhada {
  std::uint64_t Id;
  TLinhas& Linhas;
};

class TPortasAbertas {
public:
  TPortasAbertas() = default;
  ~TPortasAbertas();
  TPortasAbertas(const TPortasAbertas&) = delete;
  TPortasAbertas& operator=(const TPortasAbertas&) = delete;

  // The description behind ADescritor (our copy of the host's): the one
  // already known, or a new one whose DTR and RTS are up, as a port raises
  // them on open. Empty, with errno set, when a new one cannot be watched
  // (out of descriptors, say).
  std::optional<TPortaAcompanhada> Acompanhar(int ADescritor);
  // False once that description has been closed by everyone.
  bool Aberta(std::uint64_t AId);

private:
  struct TPorta {
    int Vigia;      // epoll instance watching the description
    int Numero;     // the descriptor number it was registered under
    dev_t Aparelho; // for kernels without kcmp
    TLinhas Linhas;
  };
  bool Aberta(const TPorta& APorta) const;
  bool Igual(const TPorta& APorta, int ADescritor, dev_t AAparelho) const;
  std::optional<TPortaAcompanhada> Registrar(int ADescritor, dev_t AAparelho);
  void EsquecerFechadas();
  std::map<std::uint64_t, TPorta> FPortas;
  std::uint64_t FProximoId = 1;
  // Closed descriptions are forgotten when the list has doubled since the
  // last look, so that each call pays a constant share of that look.
  std::size_t FRevisarCom = 16;
};

} // namespace Balanca::Host
