#pragma once
// Runs a program with its output captured, and waits for its end.

#include <string>
#include <sys/types.h>
#include <vector>

struct TSaidaDoProcesso {
  int Status = -1; // exit status, or -1 when it did not exit normally
  std::string Saida;
  std::string Erros;
};

class TProcessoFilho {
public:
  TProcessoFilho(const std::string& AExecutavel, const std::vector<std::string>& AArgumentos);
  // Kills the child if it is still running: a failed test must not leave it.
  ~TProcessoFilho();
  TProcessoFilho(const TProcessoFilho&) = delete;
  TProcessoFilho& operator=(const TProcessoFilho&) = delete;

  // Reads its output until it closes both streams, then reaps it. A child
  // still running after the generous limit is killed and reported as -1.
  TSaidaDoProcesso Aguardar();

private:
  pid_t FPid = -1;
  int FSaida = -1;
  int FErros = -1;
};
