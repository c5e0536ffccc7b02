#pragma once
// The tool's end of the control channel, with no toolkit: connections are
// accepted and read when the face's event loop says their socket is ready
// (TEventos), one command line each, executed against the core
// (TComandosDeControle), answered "ok", "erro" or "negado" on the first line,
// then the output or the message. Everything runs on the core's thread,
// between two events. POSIX only.

#include "Comandos.h"
#include "Comportamento.h"
#include "Eventos.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Balanca::Controle {

class TServidorDeControle {
public:
  // ASoquete: a socket already listening (TEscutaDoControle); it is closed
  // with the server. AComandos outlives it: a scenario started before any
  // client (--cenario) plays with or without a channel.
  TServidorDeControle(TComportamento& AComportamento, TComandosDeControle& AComandos,
                      TEventos& AEventos, int ASoquete);
  ~TServidorDeControle();
  TServidorDeControle(const TServidorDeControle&) = delete;
  TServidorDeControle& operator=(const TServidorDeControle&) = delete;

  // A command line is a few words; anything longer is no client of ours.
  static constexpr std::size_t TamanhoMaximoPedido = 4096;
  // A follower that stops reading is let go rather than kept in memory.
  static constexpr std::size_t AtrasoMaximoTrafego = 1 << 20;
  // Scripts send a command at a time; 64 at once is far more than any use,
  // and leaves most of a process's usual 1,024 descriptors to the port,
  // the log and the face even when a client opens connections in a loop.
  static constexpr std::size_t ConexoesMaximas = 64;
  // A client has this long to send its line and take the answer; one that
  // connects and says nothing must not hold a place for ever. Followers of
  // the log are exempt once they follow.
  static constexpr int TempoLimiteDaConexaoMs = 10000;
  // After a failed accept (descriptors exhausted), the listener waits this
  // long before trying again, instead of waking the loop without end.
  static constexpr int PausaAposFalhaMs = 200;

private:
  struct TConexao {
    int Descritor = -1;
    std::string Entrada;
    std::string Saida;
    bool FecharAoEsvaziar = false;
    int Seguidor = 0;
    std::unique_ptr<TVigia> Leitura;
    std::unique_ptr<TVigia> Escrita;
    std::unique_ptr<TTemporizador> Prazo;
  };

  void Aceitar();
  void Receber(int ADescritor);
  void Atender(TConexao& AConexao, const std::string& ALinha);
  void Responder(TConexao& AConexao, std::string_view AStatus, const std::string& ATexto);
  // AJson: the log as JSON lines, as --log-json writes it.
  void Seguir(TConexao& AConexao, bool AJson);
  void Despejar(int ADescritor);
  void Fechar(int ADescritor);
  TConexao* Achar(int ADescritor);

  TComportamento& FComportamento;
  TEventos& FEventos;
  TComandosDeControle& FComandos;
  int FSoquete;
  std::unique_ptr<TVigia> FEscuta;
  std::unique_ptr<TTemporizador> FRetomar;
  bool FFalhando = false; // the last accept failed
  std::map<int, std::unique_ptr<TConexao>> FConexoes;
  // Closed connections wait here until the loop is back: their own call may
  // still be on the stack.
  std::vector<std::unique_ptr<TConexao>> FFechadas;
  std::unique_ptr<TTemporizador> FRecolher;
};

} // namespace Balanca::Controle
