#pragma once
// A pseudo-terminal whose slave stands for the scale's serial port; the test
// plays the scale on the master.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class TTerminalFalso {
public:
  TTerminalFalso();
  ~TTerminalFalso();
  TTerminalFalso(const TTerminalFalso&) = delete;
  TTerminalFalso& operator=(const TTerminalFalso&) = delete;

  // The path the program under test opens.
  const std::string& CaminhoDoEscravo() const { return FCaminhoEscravo; }

  // Waits up to ALimite for the next byte that the slave's user wrote.
  std::optional<char> LerByte(std::chrono::milliseconds ALimite);

  // Writes as the scale: the bytes reach the slave's input queue.
  void Escrever(std::string_view ABytes);

private:
  int FMestre = -1;
  // Held open, raw, for the whole test: the master then never sees a hang-up
  // between two runs, and nothing written to it is echoed back.
  int FEscravo = -1;
  std::string FCaminhoEscravo;
};
