/*
 * Polls every 20 ms for a visible modal message box, records it and then clicks its first button.
 */
#include "Apoio.h"

#include <QAbstractButton>
#include <QApplication>

TRespondedor::TRespondedor() {
  FRelogio.setInterval(20);
  connect(&FRelogio, &QTimer::timeout, this, &TRespondedor::Olhar);
  FRelogio.start();
}

void TRespondedor::Olhar() {
  auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!caixa || !caixa->isVisible())
    return;
  TDialogoVisto visto{caixa->windowTitle(), caixa->text(), caixa->icon(), {}};
  for (QAbstractButton* botao : caixa->buttons())
    visto.Botoes << botao->text();
  // Recorded before the click, since the click can close the box.
  Vistos << visto;
  if (!caixa->buttons().isEmpty())
    caixa->buttons().first()->click();
}

