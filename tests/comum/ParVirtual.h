#pragma once
// A virtual serial pair for tests: this side holds the host's end (the pty
// master) and hands out the path of the device end for the code under test.

#include <chrono>
#include <functional>
#include <string>

#include <termios.h>

namespace Balanca::Testes {

using namespace std::chrono_literals;

// A limit for waiting on something that normally takes microseconds: long
// enough for a loaded machine, short enough to end a failed test.
inline constexpr std::chrono::milliseconds PrazoGeneroso = 10s;

// Asks ACondicao again and again, briefly resting in between, until it holds
// or APrazo passes; tells which.
bool EsperarAte(const std::function<bool()>& ACondicao,
                std::chrono::milliseconds APrazo = PrazoGeneroso);

class TParVirtual {
public:
  // Throws std::runtime_error when the system gives no pseudo-terminal.
  TParVirtual();
  ~TParVirtual();
  TParVirtual(const TParVirtual&) = delete;
  TParVirtual& operator=(const TParVirtual&) = delete;

  // The device end, "/dev/pts/N", to hand to Connect.
  const std::string& CaminhoDoDispositivo() const { return FCaminho; }
  int Mestre() const { return FMestre; }
  bool HostAberto() const { return FMestre >= 0; }

  // What the host writes; false when not all of it went within the limit.
  bool Escrever(const std::string& ADados, std::chrono::milliseconds APrazo = PrazoGeneroso);

  // Everything the host reads until AParar holds for what it has read so
  // far, or until APrazo passes; what it read either way.
  std::string LerAte(const std::function<bool(const std::string&)>& AParar,
                     std::chrono::milliseconds APrazo = PrazoGeneroso);
  std::string LerAte(std::size_t ABytes, std::chrono::milliseconds APrazo = PrazoGeneroso);

  // What the host reads without waiting: all that is there now.
  std::string LerOQueHa();

  // The line settings as the host sees them.
  termios LinhaVistaPeloHost() const;

  // The host goes away; the device end sees a hang-up.
  void FecharHost();

private:
  int FMestre = -1;
  std::string FCaminho;
};

} // namespace Balanca::Testes
