/*
 * Serves control commands over a listening local socket without blocking the event loop. A
 * connection is accepted, its line gathered, the command run and the answer queued in Saida, from
 * which Despejar sends as much as the socket takes. A log follower stays open instead and has new
 * lines queued by a callback. Callbacks carry the descriptor rather than a pointer and look it up
 * again, since the connection may have closed in between. Closing goes through Fechar, which parks
 * the object in FFechadas until the loop returns.
 */
#include "ServidorDeControle.h"

#include "Atendimento.h"
#include "Escuta.h"
#include "Registro.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Balanca::Controle {

// Takes over ASoquete, which the destructor closes. The socket must be non-blocking because
// Aceitar loops until accept4 has nothing more to give, and a blocking call would stop the whole
// thread there.
TServidorDeControle::TServidorDeControle(TComportamento& AComportamento,
                                         TComandosDeControle& AComandos, TEventos& AEventos,
                                         int ASoquete)
    : FComportamento(AComportamento), FEventos(AEventos), FComandos(AComandos), FSoquete(ASoquete) {
  // Accepted until none is left, and never waited for.
  ::fcntl(FSoquete, F_SETFL, ::fcntl(FSoquete, F_GETFL) | O_NONBLOCK);
  FEscuta = FEventos.Vigiar(FSoquete, false, [this] { Aceitar(); });
  FRetomar = FEventos.CriarTemporizador("FRetomarControle", PausaAposFalhaMs, true, [this] {
    FEscuta = FEventos.Vigiar(FSoquete, false, [this] { Aceitar(); });
  });
  FRecolher = FEventos.CriarTemporizador("FRecolherControle", 0, true, [this] { FFechadas.clear(); });
}

TServidorDeControle::~TServidorDeControle() {
  FEscuta.reset();
  // Fechar erases the entry from the map, so the loop takes the first one again instead of walking
  // with an iterator.
  while (!FConexoes.empty())
    Fechar(FConexoes.begin()->first);
  FFechadas.clear();
  ::close(FSoquete);
}

void TServidorDeControle::Aceitar() {
  for (;;) {
    const int conexao = ::accept4(FSoquete, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conexao < 0) {
      // These concern one call or one client that gave up, so the next client is tried at once.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return;
      // The listener stays: it rests a moment, and the channel comes back
      // as soon as descriptors are free again. Said once per spell.
      if (!FFalhando)
        RegistrarNoTrafego(std::string("canal de controle: falha ao aceitar conexão: ") +
                           std::strerror(errno) + " (tentando de novo)");
      FFalhando = true;
      FEscuta.reset();
      FRetomar->Iniciar();
      return;
    }
    if (FFalhando)
      RegistrarNoTrafego("canal de controle: conexões aceitas de novo");
    FFalhando = false;
    auto nova = std::make_unique<TConexao>();
    nova->Descritor = conexao;
    // Refers to the heap object, not to the map's slot, so it stays valid when Fechar moves the
    // pointer into FFechadas.
    TConexao& aceita = *FConexoes.emplace(conexao, std::move(nova)).first->second;
    aceita.Prazo = FEventos.CriarTemporizador("FPrazoControle", TempoLimiteDaConexaoMs, true,
                                              [this, conexao] { Fechar(conexao); });
    aceita.Prazo->Iniciar();
    // Checked after the connection is in the map, because the refusal travels through Responder
    // and Despejar, which find it there. A refused client gets no read watch, so nothing it sends
    // is read.
    if (!PeerEhMesmoUsuario(conexao)) {
      RegistrarNoTrafego("canal de controle: conexão de outro usuário recusada");
      Responder(aceita, "negado", "o canal de controle só atende o usuário da balança\n");
      continue;
    }
    // The new connection is already counted: the 64th is served and the 65th gets the busy answer.
    if (FConexoes.size() > ConexoesMaximas) {
      Responder(aceita, "erro", TextoDeCanalOcupado(ConexoesMaximas));
      continue;
    }
    aceita.Leitura = FEventos.Vigiar(conexao, false, [this, conexao] { Receber(conexao); });
  }
}

TServidorDeControle::TConexao* TServidorDeControle::Achar(int ADescritor) {
  const auto achada = FConexoes.find(ADescritor);
  return achada == FConexoes.end() ? nullptr : achada->second.get();
}

void TServidorDeControle::Receber(int ADescritor) {
  TConexao* conexao = Achar(ADescritor);
  if (!conexao)
    return;
  char bloco[1024];
  const ssize_t n = ::recv(ADescritor, bloco, sizeof bloco, 0);
  // A wake-up with nothing to read is harmless; the watch stays and will call again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
    return;
  if (conexao->Seguidor != 0 || n < 0 || (n == 0 && conexao->Entrada.empty()))
    return Fechar(ADescritor); // a follower's only word is going away
  // A client may shut down its sending side and still read, so the answer can go out after end of
  // input.
  if (n == 0) {
    // The client said all it will: its command needs no line break.
    conexao->Leitura.reset();
    return Atender(*conexao, conexao->Entrada);
  }
  conexao->Entrada.append(bloco, static_cast<std::size_t>(n));
  const auto fim = conexao->Entrada.find('\n');
  // A line may arrive in pieces, so an incomplete one waits for more. With at most 4096 bytes kept
  // and blocks of 1024, Entrada does not pass 5120 before the connection is closed.
  if (fim == std::string::npos) {
    if (conexao->Entrada.size() > TamanhoMaximoPedido)
      Fechar(ADescritor);
    return;
  }
  // One command per connection; what follows it is not read.
  std::string linha = conexao->Entrada.substr(0, fim);
  if (linha.ends_with('\r'))
    linha.pop_back();
  // Reading ends before the command runs; otherwise further bytes would call Receber again and run
  // a second command on this connection.
  conexao->Leitura.reset();
  Atender(*conexao, linha);
}

void TServidorDeControle::Atender(TConexao& AConexao, const std::string& ALinha) {
  // The qualification picks the free function, which the member of the same name would hide.
  const TAtendimento atendimento = Controle::Atender(FComportamento, FComandos, ALinha);
  if (atendimento.Seguir)
    return Seguir(AConexao, atendimento.Json);
  Responder(AConexao, atendimento.Status, atendimento.Texto);
}

// The deadline keeps running, so a client that does not take its answer is closed by it. Despejar
// may close the connection before this returns, so callers do nothing more with it.
void TServidorDeControle::Responder(TConexao& AConexao, std::string_view AStatus,
                                    const std::string& ATexto) {
  AConexao.Saida += std::string(AStatus) + "\n" + ATexto;
  AConexao.FecharAoEsvaziar = true;
  Despejar(AConexao.Descritor);
}

// "ok" is queued before the callback is registered, so it precedes the first log line.
void TServidorDeControle::Seguir(TConexao& AConexao, bool AJson) {
  AConexao.Prazo->Parar();
  AConexao.Saida += "ok\n";
  const int descritor = AConexao.Descritor;
  AConexao.Seguidor = TRegistroDeTrafego::Instancia().Seguir([this, descritor](const std::string& ALinha) {
    TConexao* conexao = Achar(descritor);
    if (!conexao)
      return;
    // Tested before the new line is added, so the backlog may pass the limit by one line; the next
    // line then closes the follower.
    if (conexao->Saida.size() > AtrasoMaximoTrafego)
      return Fechar(descritor);
    conexao->Saida += ALinha;
    Despejar(descritor);
  }, AJson);
  // Only to hear it go away.
  AConexao.Leitura = FEventos.Vigiar(descritor, false, [this, descritor] { Receber(descritor); });
  Despejar(descritor);
}

// Sends until Saida is empty or the socket is full. If 100 of 300 bytes are taken and the next
// send would block, the other 200 stay in Saida and a write watch calls this again.
void TServidorDeControle::Despejar(int ADescritor) {
  TConexao* conexao = Achar(ADescritor);
  if (!conexao)
    return;
  while (!conexao->Saida.empty()) {
    const ssize_t n = ::send(ADescritor, conexao->Saida.data(), conexao->Saida.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    if (n <= 0)
      return Fechar(ADescritor);
    conexao->Saida.erase(0, static_cast<std::size_t>(n));
  }
  if (conexao->Saida.empty()) {
    // A socket with room is ready for writing all the time, so a watch kept with nothing to send
    // would wake the loop endlessly.
    conexao->Escrita.reset();
    if (conexao->FecharAoEsvaziar)
      Fechar(ADescritor);
  } else if (!conexao->Escrita) {
    conexao->Escrita = FEventos.Vigiar(ADescritor, true, [this, ADescritor] { Despejar(ADescritor); });
  }
}

// The entry leaves the map first, so a callback or second call that comes later finds nothing and
// returns. The follower and both watches are dropped before close, because the system may give the
// same number to the next connection, which must not inherit them.
void TServidorDeControle::Fechar(int ADescritor) {
  const auto achada = FConexoes.find(ADescritor);
  if (achada == FConexoes.end())
    return;
  std::unique_ptr<TConexao> conexao = std::move(achada->second);
  FConexoes.erase(achada);
  if (conexao->Seguidor != 0)
    TRegistroDeTrafego::Instancia().DeixarDeSeguir(conexao->Seguidor);
  conexao->Leitura.reset();
  conexao->Escrita.reset();
  conexao->Prazo->Parar();
  ::close(ADescritor);
  FFechadas.push_back(std::move(conexao));
  FRecolher->Iniciar();
}

} // namespace Balanca::Controle
