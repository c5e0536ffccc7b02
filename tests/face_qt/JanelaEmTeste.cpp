/*
 * Sets up and tears down the shared fixture, destroying the window first, while responder and host
 * still exist.
 */
#include "JanelaEmTeste.h"

#include <QFile>
#include <QTest>

void TJanelaEmTeste::Preparar() {
  QVERIFY(FPasta.isValid());
  FIni = FPasta.filePath(QStringLiteral("balanca-virtual.INI"));
  FHost = std::make_unique<TParComEventos>();
  FRespondedor = std::make_unique<TRespondedor>();
}

void TJanelaEmTeste::Encerrar() {
  FJanela.reset();
  FRespondedor.reset();
  FHost.reset();
  QFile::remove(FIni);
}
