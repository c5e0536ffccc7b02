#pragma once
// balanca-controle's side run in a thread of its own, as another program
// would run it, while the test plays or drives the tool in its own thread.

#include <chrono>
#include <sstream>
#include <string>

#include <windows.h>

namespace Balanca::Testes {

class TClienteEmParalelo {
public:
  TClienteEmParalelo(std::string AArquivoIni, std::string AComando,
                     std::chrono::seconds ATempoLimite);
  ~TClienteEmParalelo();
  TClienteEmParalelo(const TClienteEmParalelo&) = delete;
  TClienteEmParalelo& operator=(const TClienteEmParalelo&) = delete;

  // Whether the client has ended, without waiting.
  bool Terminou() const;
  // Waits for the client's end; false when it did not come in time.
  bool Terminar();
  int Status() const { return FStatus; }
  std::string Saida() const { return FSaida.str(); }
  std::string Erros() const { return FErros.str(); }

  // How long Terminar waits at most.
  static constexpr DWORD LimiteMs = 60000;

private:
  static DWORD WINAPI Executar(LPVOID AEste);

  std::string FArquivoIni;
  std::string FComando;
  std::chrono::seconds FTempoLimite;
  std::ostringstream FSaida;
  std::ostringstream FErros;
  int FStatus = -1;
  HANDLE FLinha;
};

} // namespace Balanca::Testes
