/*
 * Both error boxes share one modal helper; only the default one adjusts the message's ending.
 */
#include "Dialogos.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace Balanca {

namespace {

void MostrarErro(QWidget* APai, const QString& ATitulo, const QString& ATexto) {
  QMessageBox caixa(QMessageBox::Critical, ATitulo, ATexto, QMessageBox::NoButton, APai);
  caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  // Blocks the caller in a nested event loop, so timers still fire meanwhile.
  caixa.exec();
}

} // namespace

QString TextoDoErroPadrao(const QString& AMensagem) {
  // Compares character codes: "aberta" gains a period, while "aberta." and "aberta!" stay
  // unchanged.
  if (!AMensagem.isEmpty() && AMensagem.back() > QLatin1Char('.'))
    return AMensagem + QLatin1Char('.');
  return AMensagem;
}

void MostrarErroPadrao(QWidget* APai, const QString& AMensagem) {
  MostrarErro(APai, QGuiApplication::applicationDisplayName(), TextoDoErroPadrao(AMensagem));
}

void MostrarErroDoMonitor(QWidget* APai, const QString& AMensagem) {
  MostrarErro(APai, QStringLiteral("Erro"),
              QStringLiteral("Ocorreu o seguinte erro: \r\n") + AMensagem);
}

} // namespace Balanca
