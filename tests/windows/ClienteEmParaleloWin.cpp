/*
 * Runs EnviarComandoWin on a thread that starts in the constructor and writes its status and texts
 * into the object, to be read once Terminar has returned true.
 */
#include "ClienteEmParaleloWin.h"

#include "ClienteWin.h"

namespace Balanca::Testes {

// FLinha is the last member declared, so the thread finds the others already built.
TClienteEmParalelo::TClienteEmParalelo(std::string AArquivoIni, std::string AComando,
                                       std::chrono::seconds ATempoLimite)
    : FArquivoIni(std::move(AArquivoIni)), FComando(std::move(AComando)),
      FTempoLimite(ATempoLimite),
      FLinha(CreateThread(nullptr, 0, &TClienteEmParalelo::Executar, this, 0, nullptr)) {}

TClienteEmParalelo::~TClienteEmParalelo() {
  Terminar();
}

bool TClienteEmParalelo::Terminou() const {
  // A thread that could not be created counts as ended, with FStatus still -1.
  return !FLinha || WaitForSingleObject(FLinha, 0) == WAIT_OBJECT_0;
}

bool TClienteEmParalelo::Terminar() {
  if (!FLinha)
    return true;
  // On a timeout the handle is kept, so Terminar can be called again.
  if (WaitForSingleObject(FLinha, LimiteMs) != WAIT_OBJECT_0)
    return false;
  CloseHandle(FLinha);
  FLinha = nullptr;
  return true;
}

DWORD WINAPI TClienteEmParalelo::Executar(LPVOID AEste) {
  auto* este = static_cast<TClienteEmParalelo*>(AEste);
  este->FStatus = Controle::EnviarComandoWin(este->FArquivoIni, este->FComando,
                                             este->FTempoLimite, este->FSaida, este->FErros);
  return 0;
}

} // namespace Balanca::Testes
