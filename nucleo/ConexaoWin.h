#pragma once
// One client of the control channel on Windows: its request line read and
// its answer written with overlapped I/O, so that the window's thread never
// waits on a client. The face waits on Evento() beside its messages
// (MsgWaitForMultipleObjects) and calls Continuar() when it is signalled.
//
// On the wire, as on Linux: the client sends one line; the tool answers a
// first line "ok", "erro" or "negado", then the text, and closes ("trafego"
// keeps writing instead).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <windows.h>

namespace Balanca {

// The channel could not be made or kept; the message says why.
class ECanalWin : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TConexaoWin {
public:
  // ACano: a pipe instance a client has just connected to, opened for
  // overlapped I/O; this connection owns it from now on, and closes it
  // should it throw (ECanalWin). Evento() starts signalled: the first
  // Continuar starts the reading.
  explicit TConexaoWin(HANDLE ACano);
  ~TConexaoWin();
  TConexaoWin(const TConexaoWin&) = delete;
  TConexaoWin& operator=(const TConexaoWin&) = delete;

  // Signalled when a read or a write has finished; reset by Continuar.
  HANDLE Evento() const { return FEvento; }
  // Takes what finished and starts what comes next; never waits. False once
  // the connection is over: the client went away, sent a request too long
  // to be ours, or the answer was written after Encerrar.
  bool Continuar();
  // The request line, without its line end, once it has come whole; given
  // once.
  std::optional<std::string> TomarPedido();

  // Queues ATexto to be written by the next Continuar, which Evento()
  // calls for. Sent before the request came whole, it ends the reading.
  void Enviar(std::string_view ATexto);
  // Closes once everything queued has been written.
  void Encerrar();
  // The usual answer: the status line, the text, the close.
  void Responder(std::string_view AStatus, std::string_view ATexto);
  // Bytes queued and not yet written: a follower that stops reading piles
  // them up, and the face may let it go.
  std::size_t AEnviar() const { return FSaida.size() + FEmEscrita.size(); }
  // Whether the client has closed its end; never waits. Once the request
  // is read no read stays pending, so a client that goes away while nothing
  // is written to it is seen only here.
  bool ClienteSaiu() const;

  // A command line is a few words; anything longer is no client of ours.
  static constexpr std::size_t TamanhoMaximoPedido = 4096;

private:
  bool TerminarOperacao();
  void Terminou(DWORD ABytes);
  void IniciarLeitura();
  void IniciarEscrita();
  void Iniciada(BOOL AResultado);
  void LerLinha();
  void Acordar();

  HANDLE FCano;
  HANDLE FEvento;
  OVERLAPPED FOperacao{};
  enum class TOperacao { Nenhuma, Leitura, Escrita } FEmCurso = TOperacao::Nenhuma;
  char FBloco[512];
  std::string FEntrada;
  std::optional<std::string> FPedido;
  bool FPedidoLido = false;
  std::string FSaida;     // queued, not yet handed to a write
  std::string FEmEscrita; // handed to the pending write, untouched until it ends
  bool FEncerrar = false;
  bool FAcabou = false;
};

} // namespace Balanca
