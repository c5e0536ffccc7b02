#pragma once
// The tool's end of the control channel on Windows, with no toolkit: the
// Linux server's behaviour over a named pipe (TCanalWin). A client and each
// connection are heard through their event objects, which the face watches
// (TEventos::VigiarEvento); one command line each, executed against the
// core (Atendimento.h), answered "ok" or "erro" on the first line, then the
// output or the message. Only this user's local clients reach the pipe at
// all (its access and PIPE_REJECT_REMOTE_CLIENTS), so nobody is "negado"
// here. Everything runs on the face's thread, between two events.

#include "CanalWin.h"
#include "Comandos.h"
#include "Comportamento.h"
#include "ConexaoWin.h"
#include "Eventos.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Balanca::Controle {

class TServidorDeControleWin {
public:
  // ATempoLimiteMs: TempoLimiteDaConexaoMs but in tests, which need a
  // shorter one, or one that never runs out while they open connections.
  // AComandos outlives it, as on Linux.
  TServidorDeControleWin(TComportamento& AComportamento, TComandosDeControle& AComandos,
                         TEventos& AEventos, std::unique_ptr<TCanalWin> ACanal,
                         int ATempoLimiteMs = TempoLimiteDaConexaoMs);
  ~TServidorDeControleWin();
  TServidorDeControleWin(const TServidorDeControleWin&) = delete;
  TServidorDeControleWin& operator=(const TServidorDeControleWin&) = delete;

  // A follower that stops reading is let go rather than kept in memory.
  static constexpr std::size_t AtrasoMaximoTrafego = 1 << 20;
  // Every connection is one event watch, and the window's watches share one
  // wait of at most 63 events (TVigiasWin32::VigiasMaximas) with the
  // channel's own and the serial port's. 32 served at once is far more
  // than scripts that send a command at a time need; a client beyond them
  // is told the channel is busy, and up to 8 such answers are under way at
  // once. That is 41 watches, and leaves 22 for the port and whatever else
  // a face comes to watch. Past that the channel takes no client until one
  // goes: the next ones wait for an instance, within their time limit.
  static constexpr std::size_t ConexoesMaximas = 32;
  static constexpr std::size_t RecusasMaximas = 8;
  // A client has this long to send its line and take the answer; one that
  // connects and says nothing must not hold a place for ever. Followers of
  // the log are exempt once they follow.
  static constexpr int TempoLimiteDaConexaoMs = 10000;
  // A follower's client that goes away is heard when a write to it fails;
  // while the log is quiet nothing is written, so the followers are looked
  // at this often, to free their places as the Linux server does at once.
  static constexpr int VerificacaoDosSeguidoresMs = 1000;
  // After a failure to take a client, the channel waits this long before
  // trying again, instead of waking the loop without end.
  static constexpr int PausaAposFalhaMs = 200;

  // Connections open now, served or being refused.
  std::size_t Conexoes() const { return FConexoes.size(); }

private:
  struct TConexao {
    std::unique_ptr<TConexaoWin> Canal;
    std::unique_ptr<TVigia> Vigia; // before the connection's event is closed
    std::unique_ptr<TTemporizador> Prazo;
    int Seguidor = 0;
    bool Recusada = false;
  };

  void Escutar();
  void Aceitar();
  void Acolher(std::unique_ptr<TConexaoWin> ACanal);
  void Continuar(int AId);
  void Seguir(int AId, bool AJson);
  void VerificarSeguidores();
  void Fechar(int AId);
  std::size_t Recusadas() const;
  TConexao* Achar(int AId);

  TComportamento& FComportamento;
  TEventos& FEventos;
  TComandosDeControle& FComandos;
  std::unique_ptr<TCanalWin> FCanal;
  int FTempoLimiteMs;
  std::unique_ptr<TVigia> FEscuta;
  std::unique_ptr<TTemporizador> FRetomar;
  bool FFalhando = false; // the last try to take a client failed
  std::map<int, std::unique_ptr<TConexao>> FConexoes;
  int FProxima = 1;
  // Closed connections wait here until the loop is back: their own call may
  // still be on the stack.
  std::vector<std::unique_ptr<TConexao>> FFechadas;
  std::unique_ptr<TTemporizador> FRecolher;
  std::unique_ptr<TTemporizador> FVerificarSeguidores;
};

} // namespace Balanca::Controle
