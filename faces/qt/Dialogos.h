#pragma once
// The two ways the tool shows an error: the default error box for handlers,
// and the request monitor's own dialog.

#include <QString>

class QWidget;

namespace Balanca {

// Starts watching the keyboard so that no error box takes a repeating key
// for an answer; the boxes do it themselves, but a start at launch also
// covers the first box.
void ProtegerCaixasDeTeclasRepetidas();

// Modal box with an error icon and an OK button, titled with the
// application's title.
void MostrarErroPadrao(QWidget* APai, const QString& AMensagem);

// The request monitor's modal dialog: "Ocorreu o seguinte erro: ", a line
// break and the message, with an error icon and one button "OK".
void MostrarErroDoMonitor(QWidget* APai, const QString& AMensagem);

} // namespace Balanca
