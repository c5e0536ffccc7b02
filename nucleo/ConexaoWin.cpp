#include "ConexaoWin.h"

#include "TextoWin.h"

#include <algorithm>

namespace Balanca {

namespace {

// One write at most this long: a follower's backlog goes out in pieces.
constexpr std::size_t TamanhoDaEscrita = 65536;

// The line as the Linux end takes it: only a CR before the LF goes, so that
// a space inside the words means on both systems what it means to the
// commands.
std::string SemFimDeLinha(std::string_view ATexto) {
  if (ATexto.ends_with('\r'))
    ATexto.remove_suffix(1);
  return std::string(ATexto);
}

} // namespace

TConexaoWin::TConexaoWin(HANDLE ACano)
    : FCano(ACano), FEvento(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  if (!FEvento) {
    const DWORD erro = GetLastError();
    CloseHandle(FCano);
    throw ECanalWin("canal de controle: " + TextoDoErroDoSistema(erro));
  }
  FOperacao.hEvent = FEvento;
}

TConexaoWin::~TConexaoWin() {
  if (FEmCurso != TOperacao::Nenhuma) {
    // The buffers belong to the system until the cancelled I/O has ended.
    CancelIoEx(FCano, &FOperacao);
    DWORD bytes = 0;
    GetOverlappedResult(FCano, &FOperacao, &bytes, TRUE);
  }
  // Closed, not disconnected: what was written stays for the client to read.
  CloseHandle(FCano);
  CloseHandle(FEvento);
}

bool TConexaoWin::Continuar() {
  while (!FAcabou) {
    if (FEmCurso != TOperacao::Nenhuma) {
      if (!TerminarOperacao())
        return true; // still under way; Evento() tells when it ends
      continue;
    }
    if (!FPedidoLido)
      IniciarLeitura();
    else if (!FEmEscrita.empty() || !FSaida.empty())
      IniciarEscrita();
    else if (FEncerrar)
      FAcabou = true;
    else {
      // Nothing under way, so nothing else can signal it meanwhile.
      ResetEvent(FEvento);
      return true;
    }
  }
  return false;
}

std::optional<std::string> TConexaoWin::TomarPedido() {
  std::optional<std::string> pedido = std::move(FPedido);
  FPedido.reset();
  return pedido;
}

void TConexaoWin::Enviar(std::string_view ATexto) {
  FSaida.append(ATexto);
  Acordar();
}

bool TConexaoWin::ClienteSaiu() const {
  DWORD disponiveis = 0;
  if (PeekNamedPipe(FCano, nullptr, 0, nullptr, &disponiveis, nullptr))
    return false;
  const DWORD erro = GetLastError();
  return erro == ERROR_BROKEN_PIPE || erro == ERROR_PIPE_NOT_CONNECTED;
}

void TConexaoWin::Encerrar() {
  FEncerrar = true;
  Acordar();
}

void TConexaoWin::Responder(std::string_view AStatus, std::string_view ATexto) {
  Enviar(std::string(AStatus) + "\n" + std::string(ATexto));
  Encerrar();
}

// The next Continuar must come: with nothing under way the event is set
// here; a read under way is cancelled, and its end sets it; a write under
// way sets it when it ends.
void TConexaoWin::Acordar() {
  FPedidoLido = true;
  if (FEmCurso == TOperacao::Leitura)
    CancelIoEx(FCano, &FOperacao);
  else if (FEmCurso == TOperacao::Nenhuma)
    SetEvent(FEvento);
}

// False while the operation under way has not ended.
bool TConexaoWin::TerminarOperacao() {
  DWORD bytes = 0;
  if (GetOverlappedResult(FCano, &FOperacao, &bytes, FALSE)) {
    Terminou(bytes);
    return true;
  }
  const DWORD erro = GetLastError();
  if (erro == ERROR_IO_INCOMPLETE)
    return false;
  const bool leituraCancelada = FEmCurso == TOperacao::Leitura && erro == ERROR_OPERATION_ABORTED;
  FEmCurso = TOperacao::Nenhuma;
  // A read cancelled for an early answer is no end; any other failure is
  // the client gone.
  if (!leituraCancelada)
    FAcabou = true;
  return true;
}

void TConexaoWin::Terminou(DWORD ABytes) {
  const TOperacao feita = FEmCurso;
  FEmCurso = TOperacao::Nenhuma;
  if (feita == TOperacao::Escrita) {
    FEmEscrita.erase(0, ABytes);
    return;
  }
  if (FPedidoLido)
    return; // answered before the line came: the rest is not read
  FEntrada.append(FBloco, ABytes);
  LerLinha();
}

void TConexaoWin::LerLinha() {
  const auto fim = FEntrada.find('\n');
  if (std::min(fim, FEntrada.size()) > TamanhoMaximoPedido) {
    FAcabou = true;
    return;
  }
  if (fim == std::string::npos)
    return;
  // One command per connection: whatever follows the line is not read.
  FPedido = SemFimDeLinha(std::string_view(FEntrada).substr(0, fim));
  FPedidoLido = true;
}

void TConexaoWin::IniciarLeitura() {
  FEmCurso = TOperacao::Leitura;
  Iniciada(ReadFile(FCano, FBloco, sizeof FBloco, nullptr, &FOperacao));
}

void TConexaoWin::IniciarEscrita() {
  if (FEmEscrita.empty()) {
    const std::size_t tamanho = std::min(FSaida.size(), TamanhoDaEscrita);
    FEmEscrita = FSaida.substr(0, tamanho);
    FSaida.erase(0, tamanho);
  }
  FEmCurso = TOperacao::Escrita;
  Iniciada(WriteFile(FCano, FEmEscrita.data(), static_cast<DWORD>(FEmEscrita.size()), nullptr,
                     &FOperacao));
}

// Done or under way, its end comes through GetOverlappedResult; a call
// that failed at once has no end to wait for, and the client is gone.
void TConexaoWin::Iniciada(BOOL AResultado) {
  if (AResultado || GetLastError() == ERROR_IO_PENDING)
    return;
  FEmCurso = TOperacao::Nenhuma;
  FAcabou = true;
}

} // namespace Balanca
