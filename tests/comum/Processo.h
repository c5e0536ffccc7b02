#pragma once
// A child process for the tests that run a real program: started with extra
// environment variables, its output captured, waited for with a limit, and
// never left behind by a failed test.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Balanca::Testes {

struct TResultado {
  int Status = -1; // exit status; -1 when it did not exit normally in time
  std::string Saida;
  std::string Erros;
};

class TProcesso {
public:
  // AComando: the program (looked up on PATH) and its arguments.
  // AAmbiente: "NOME=valor" entries added to (or replacing those of) ours.
  // ACapturar: its standard output and error go to pipes that Aguardar reads.
  TProcesso(const std::vector<std::string>& AComando, const std::vector<std::string>& AAmbiente,
            bool ACapturar = false);
  // Kills it if it still runs.
  ~TProcesso();
  TProcesso(const TProcesso&) = delete;
  TProcesso& operator=(const TProcesso&) = delete;

  pid_t Pid() const { return FPid; }
  void Sinalizar(int ASinal) const;
  // Reads its output (when captured) until it ends or APrazo passes; a child
  // still running then is killed and reported as Status -1.
  TResultado Aguardar(std::chrono::milliseconds APrazo);
  // The raw wait status once it has ended by itself within APrazo.
  std::optional<int> EsperarFim(std::chrono::milliseconds APrazo);

private:
  void Matar();
  pid_t FPid = -1;
  int FSaida = -1;
  int FErros = -1;
};

// Runs a command to its end (30 s at most) and returns what it printed.
TResultado Executar(const std::vector<std::string>& AComando,
                    const std::vector<std::string>& AAmbiente = {});

// Whether a program of that name is on PATH.
bool ProgramaExiste(const std::string& ANome);

} // namespace Balanca::Testes
