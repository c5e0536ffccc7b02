#pragma once
// What the window tests need around the window: a host end of a virtual
// serial pair and a hand that reads and dismisses the modal dialogs the
// window shows.

#include "Bytes.h"
#include "ParComEventos.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

// The host's end of a virtual pair that lets the window's events run while
// it waits, and the bytes of traces and frames.
using Balanca::Testes::Hex;
using Balanca::Testes::Quadro;
using Balanca::Testes::TParComEventos;

// A dialog as the user saw it.
struct TDialogoVisto {
  QString Titulo;
  QString Texto;
  QMessageBox::Icon Icone = QMessageBox::NoIcon;
  QStringList Botoes;
};

// Watches for modal message boxes, records them and presses their button.
class TRespondedor : public QObject {
public:
  TRespondedor();
  QList<TDialogoVisto> Vistos;

private:
  void Olhar();
  QTimer FRelogio;
};

