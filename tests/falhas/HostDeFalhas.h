#pragma once
// The host's end of a virtual serial pair, with the powers a fault test
// needs beyond the window tests' host: it can go away, hold the line's output
// (as a host that stops taking bytes does), and be read or written from
// another thread while the window runs.

#include <string>

class THostDeFalhas {
public:
  THostDeFalhas();
  ~THostDeFalhas();
  THostDeFalhas(const THostDeFalhas&) = delete;
  THostDeFalhas& operator=(const THostDeFalhas&) = delete;

  // The device end the tool opens, "/dev/pts/N".
  const std::string& Caminho() const { return FCaminho; }
  int Mestre() const { return FMestre; }

  // Writes all of ABytes; false when the line would not take them within
  // AMilissegundos. The window's events run while it waits.
  bool Escrever(const std::string& ABytes, int AMilissegundos = 10000);
  // Reads until AQuantos bytes came or AMilissegundos passed, letting the
  // window's events run meanwhile.
  std::string Ler(std::size_t AQuantos, int AMilissegundos);
  // Whether the tool has set its line up: a fresh pty is in cooked mode.
  bool LinhaConfigurada() const;
  // Bytes the host wrote that the tool has not read yet.
  int BytesNaoLidosPelaFerramenta() const;

  // Holds or releases the device end's output, as a flow-control stop does:
  // the tool's writes can then not complete.
  void SegurarSaida(bool ASegurar);

  // The host end goes away: both of our descriptors close, so the tool's end
  // sees a hang-up.
  void Sumir();

private:
  int FMestre = -1;
  int FEscravo = -1; // keeps the line up while the tool reopens its end
  std::string FCaminho;
};
