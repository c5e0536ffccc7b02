/*
 * Serves the control channel on a listening local socket. A new connection has its user checked
 * first, then waits for one complete line, which is either run through Executar and answered
 * before closing, or, for "trafego", turns the connection into a lasting feed of log lines.
 * Exceptions from a command end in LerPedido, where they are recorded in the window's behavior and
 * sent back as the answer.
 */
#include "Controle.h"

#include "Dialogos.h"
#include "Escuta.h"
#include "EventosDeTrafego.h"
#include "Trafego.h"
#include "uPrincipal.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <stdexcept>

namespace {

// A command line is a few words; anything longer is no client of ours.
constexpr qint64 TamanhoMaximoPedido = 4096;
// A follower that stops reading is let go rather than kept in memory.
constexpr qint64 AtrasoMaximoTrafego = 1 << 20;

QByteArray ParaBytes(std::string_view ATexto) {
  return QByteArray(ATexto.data(), qsizetype(ATexto.size()));
}

} // namespace

TServidorControle::TServidorControle(TfrmPrincipal& AJanela, int ASoquete, QObject* AParent)
    : QObject(AParent), FJanela(AJanela), FServidor(new QLocalServer(this)) {
  if (!FServidor->listen(qintptr(ASoquete)))
    throw std::runtime_error("canal de controle: " + FServidor->errorString().toStdString());
  connect(FServidor, &QLocalServer::newConnection, this, &TServidorControle::NovaConexao);
}

void TServidorControle::NovaConexao() {
  // One signal may stand for several pending connections, so the queue is drained until it returns
  // null.
  while (QLocalSocket* conexao = FServidor->nextPendingConnection()) {
    // The deletion is deferred because the socket is still emitting its own signal at this point.
    connect(conexao, &QLocalSocket::disconnected, conexao, &QObject::deleteLater);
    // Checked before readyRead is connected, so a command from a refused user is not read.
    if (!Balanca::Controle::PeerEhMesmoUsuario(int(conexao->socketDescriptor()))) {
      Balanca::RegistrarNoTrafego("canal de controle: conexão de outro usuário recusada");
      Responder(conexao, "negado", "o canal de controle só atende o usuário da balança\n");
      continue;
    }
    connect(conexao, &QLocalSocket::readyRead, this, [this, conexao] { LerPedido(conexao); });
  }
}

void TServidorControle::LerPedido(QLocalSocket* AConexao) {
  // A line may arrive in pieces; the next readyRead tries again. More than 4096 bytes without a
  // line end drops the connection.
  if (!AConexao->canReadLine()) {
    if (AConexao->bytesAvailable() > TamanhoMaximoPedido)
      AConexao->abort();
    return;
  }
  // One command per connection.
  disconnect(AConexao, &QLocalSocket::readyRead, this, nullptr);
  const std::string linha = AConexao->readLine().trimmed().toStdString();
  Balanca::RegistrarNoTrafego(Balanca::LinhaDeComando(linha));
  if (linha == "trafego") {
    SeguirTrafego(AConexao);
    return;
  }
  try {
    Responder(AConexao, "ok", Executar(linha));
  } catch (const std::exception& erro) {
    FJanela.FComportamento->RegistrarErro(erro.what(), false);
    Responder(AConexao, "erro", Balanca::TextoDoErroPadrao(erro.what()) + "\n");
  }
}

void TServidorControle::Responder(QLocalSocket* AConexao, std::string_view AStatus,
                                  const std::string& ATexto) {
  AConexao->write(ParaBytes(AStatus) + '\n' + ParaBytes(ATexto));
  // Pending bytes are written before the connection closes.
  AConexao->disconnectFromServer();
}

void TServidorControle::SeguirTrafego(QLocalSocket* AConexao) {
  AConexao->write("ok\n");
  // The socket is the context object, so the connection to the log ends when the socket is
  // destroyed and the lambda does not outlive the pointer it captured.
  connect(&TRegistroTrafego::Instancia(), &TRegistroTrafego::LinhaRegistrada, AConexao,
          [AConexao](const QByteArray& ALinha) {
            if (AConexao->bytesToWrite() > AtrasoMaximoTrafego)
              AConexao->abort();
            else
              AConexao->write(ALinha);
          });
}
