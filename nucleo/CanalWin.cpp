#include "CanalWin.h"

#include "TextoWin.h"

#include <utility>

namespace Balanca {

namespace {

// Answers are a few lines; a follower of the traffic gets more, in pieces.
constexpr DWORD TamanhoDaSaida = 65536;
constexpr DWORD TamanhoDaEntrada = 4096;

} // namespace

TCanalWin::TCanalWin(const std::string& AArquivoIni)
    : FCanal(CanalDoArquivo(AArquivoIni)), FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!FEvento)
    throw ECanalWin("canal de controle: " + TextoDoErroDoSistema(GetLastError()));
  FEspera.hEvent = FEvento;
  try {
    Travar();
    FCano = CriarInstancia(true);
    Escutar();
  } catch (...) {
    PararDeEscutar();
    throw;
  }
}

TCanalWin::~TCanalWin() {
  PararDeEscutar();
}

void TCanalWin::PararDeEscutar() {
  if (FEsperando) {
    CancelIoEx(FCano, &FEspera);
    DWORD bytes = 0;
    GetOverlappedResult(FCano, &FEspera, &bytes, TRUE);
    FEsperando = false;
  }
  if (FCano != INVALID_HANDLE_VALUE)
    CloseHandle(std::exchange(FCano, INVALID_HANDLE_VALUE));
  if (FEvento)
    CloseHandle(std::exchange(FEvento, nullptr));
  if (FTrava)
    CloseHandle(std::exchange(FTrava, nullptr));
}

// FILE_FLAG_FIRST_PIPE_INSTANCE alone would do on Windows; Wine 8 ignores
// it and makes a second instance. A named mutex refuses the second tool on
// both, and one of another user is refused access.
void TCanalWin::Travar() {
  FTrava = CreateMutexW(FAcesso.Atributos(), FALSE, FCanal.Trava.c_str());
  const DWORD erro = GetLastError();
  if (FTrava && erro != ERROR_ALREADY_EXISTS)
    return;
  if (FTrava || erro == ERROR_ACCESS_DENIED)
    Ocupado();
  throw ECanalWin("não foi possível travar o canal de controle " + ParaUtf8(FCanal.Trava) + ": " +
                  TextoDoErroDoSistema(erro));
}

void TCanalWin::Ocupado() const {
  throw ECanalOcupado("já há uma balança em execução para " + FCanal.ArquivoIni);
}

// The first instance claims the name (FILE_FLAG_FIRST_PIPE_INSTANCE): it
// fails when any instance exists, whoever made it.
HANDLE TCanalWin::CriarInstancia(bool APrimeira) {
  const DWORD acesso =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (APrimeira ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  const DWORD modo = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  HANDLE cano = CreateNamedPipeW(FCanal.Nome.c_str(), acesso, modo, PIPE_UNLIMITED_INSTANCES,
                                 TamanhoDaSaida, TamanhoDaEntrada, 0, FAcesso.Atributos());
  if (cano != INVALID_HANDLE_VALUE)
    return cano;
  const DWORD erro = GetLastError();
  if (APrimeira && (erro == ERROR_ACCESS_DENIED || erro == ERROR_PIPE_BUSY))
    Ocupado();
  throw ECanalWin("não foi possível criar o canal de controle " + ParaUtf8(FCanal.Nome) + ": " +
                  TextoDoErroDoSistema(erro));
}

void TCanalWin::Escutar() {
  for (;;) {
    // Nothing is under way on the event now, so no end can be lost.
    ResetEvent(FEvento);
    FEsperando = false;
    if (ConnectNamedPipe(FCano, &FEspera)) {
      SetEvent(FEvento);
      return;
    }
    switch (const DWORD erro = GetLastError()) {
    case ERROR_IO_PENDING:
      FEsperando = true;
      return;
    case ERROR_PIPE_CONNECTED: // a client came between the creation and now
      SetEvent(FEvento);
      return;
    case ERROR_NO_DATA: // and already went
      DisconnectNamedPipe(FCano);
      continue;
    default:
      throw ECanalWin("canal de controle: " + TextoDoErroDoSistema(erro));
    }
  }
}

std::unique_ptr<TConexaoWin> TCanalWin::Aceitar() {
  if (WaitForSingleObject(FEvento, 0) != WAIT_OBJECT_0)
    return nullptr;
  if (FEsperando) {
    DWORD bytes = 0;
    const bool conectado = GetOverlappedResult(FCano, &FEspera, &bytes, FALSE);
    FEsperando = false;
    if (!conectado) {
      // A client that left before it was taken: listen again for the next.
      DisconnectNamedPipe(FCano);
      Escutar();
      return nullptr;
    }
  }
  HANDLE conectado = std::exchange(FCano, CriarInstancia(false));
  try {
    Escutar();
  } catch (...) {
    CloseHandle(conectado);
    throw;
  }
  return std::make_unique<TConexaoWin>(conectado);
}

} // namespace Balanca
