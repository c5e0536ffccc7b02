#pragma once
// The tool's end of the control channel: takes one command line per
// connection, runs it through the window's own handlers and answers "ok",
// "erro" or "negado" on the first line, then the output or the message.
// Everything runs in the window's thread, between two events.

#include <QObject>

#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;
class TfrmPrincipal;

class TServidorControle : public QObject {
  Q_OBJECT

public:
  // ASoquete: a socket already listening (TEscutaDoControle); it is closed
  // with the server.
  TServidorControle(TfrmPrincipal& AJanela, int ASoquete, QObject* AParent = nullptr);

private:
  void NovaConexao();
  void LerPedido(QLocalSocket* AConexao);
  void Responder(QLocalSocket* AConexao, std::string_view AStatus, const std::string& ATexto);
  void SeguirTrafego(QLocalSocket* AConexao);

  // The commands (Comandos.cpp). Each returns its output, or throws with
  // the message the window's dialog would show.
  std::string Executar(const std::string& ALinha);
  std::string Peso(const std::string& AArgumento);
  std::string Monitorar(const std::string& AArgumento);
  std::string Porta(const std::string& AArgumento);
  std::string Estado() const;
  std::string Leitura() const;

  TfrmPrincipal& FJanela;
  QLocalServer* FServidor;
};
