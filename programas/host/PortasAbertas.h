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

#include <cstdint>
#include <list>

#include <sys/types.h>

namespace Balanca::Host {

struct TLinhas {
  int Saidas; // TIOCM_DTR and TIOCM_RTS as the host last set them
};

class TPortasAbertas {
public:
  TPortasAbertas() = default;
  ~TPortasAbertas();
  TPortasAbertas(const TPortasAbertas&) = delete;
  TPortasAbertas& operator=(const TPortasAbertas&) = delete;

  // The id of the description behind ADescritor (our copy of the host's):
  // the one already known, or a new one whose DTR and RTS are up, as a port
  // raises them on open. Forgets descriptions closed since.
  std::uint64_t Identificar(int ADescritor);
  // Null once that description has been closed by everyone.
  TLinhas* Linhas(std::uint64_t AId);
  bool Aberta(std::uint64_t AId);

private:
  struct TPorta {
    std::uint64_t Id;
    int Vigia;      // epoll instance watching the description
    int Numero;     // the descriptor number it was registered under
    dev_t Aparelho; // for kernels without kcmp
    TLinhas Linhas;
  };
  bool Aberta(const TPorta& APorta) const;
  bool Igual(const TPorta& APorta, int ADescritor, dev_t AAparelho) const;
  void EsquecerFechadas();
  std::list<TPorta> FPortas;
  std::uint64_t FProximoId = 1;
};

} // namespace Balanca::Host
