#pragma once
// What every test class of the real window holds: a folder with the
// settings file, the host's end of a pair, the hand that answers dialogs,
// and the window itself. Each class calls Preparar from init() and Encerrar
// from cleanup().

#include "Apoio.h"
#include "uPrincipal.h"

#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class TJanelaEmTeste : public QObject {
protected:
  void Preparar();
  void Encerrar();

  // A path in the test's folder where nothing exists.
  QString Faltando() const { return FPasta.filePath(QStringLiteral("nao-existe")); }
  QTimer* Timer() const { return FJanela->findChild<QTimer*>(QStringLiteral("FTimer")); }

  QTemporaryDir FPasta;
  QString FIni;
  std::unique_ptr<TParComEventos> FHost;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;
};
