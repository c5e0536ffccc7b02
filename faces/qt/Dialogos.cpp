#include "Dialogos.h"

#include "Comportamento.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>

namespace Balanca {

namespace {

const char* const PropriedadeCaixaDeErro = "balancaCaixaDeErro";

// A key held down, or left down by an automation tool whose release never
// reached the display, repeats into every box that opens: the OK button
// would take the first repeat and the box would close the moment it shows,
// with the error unseen. A repeat is a press flagged as one, or a press
// stamped with the very time of the same key's last release (the pair a
// display sends for each repeat). Releases are watched across the whole
// application, since a box can open between the two halves of a pair.
class TFiltroDeTeclaRepetida : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* AObjeto, QEvent* AEvento) override {
    if (AEvento->type() == QEvent::KeyRelease) {
      const auto* tecla = static_cast<QKeyEvent*>(AEvento);
      FUltimaSoltura.insert(tecla->key(), tecla->timestamp());
    } else if (AEvento->type() == QEvent::KeyPress && EstaNumaCaixaDeErro(AObjeto)) {
      const auto* tecla = static_cast<QKeyEvent*>(AEvento);
      if (tecla->isAutoRepeat() || FUltimaSoltura.value(tecla->key(), 0) == tecla->timestamp())
        return true;
    }
    return QObject::eventFilter(AObjeto, AEvento);
  }

private:
  static bool EstaNumaCaixaDeErro(QObject* AObjeto) {
    auto* controle = qobject_cast<QWidget*>(AObjeto);
    return controle && controle->window()->property(PropriedadeCaixaDeErro).toBool();
  }

  QHash<int, quint64> FUltimaSoltura;
};

void VigiarTeclasRepetidas() {
  static TFiltroDeTeclaRepetida* filtro = nullptr;
  if (!filtro && qApp) {
    filtro = new TFiltroDeTeclaRepetida(qApp);
    qApp->installEventFilter(filtro);
  }
}

void MostrarErro(QWidget* APai, const QString& ATitulo, const QString& ATexto) {
  VigiarTeclasRepetidas();
  QMessageBox caixa(QMessageBox::Critical, ATitulo, ATexto, QMessageBox::NoButton, APai);
  caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  caixa.setProperty(PropriedadeCaixaDeErro, true);
  caixa.exec();
}

} // namespace

void ProtegerCaixasDeTeclasRepetidas() {
  VigiarTeclasRepetidas();
}

void MostrarErroPadrao(QWidget* APai, const QString& AMensagem) {
  MostrarErro(APai, QGuiApplication::applicationDisplayName(),
              QString::fromStdString(TextoDoErroPadrao(AMensagem.toStdString())));
}

void MostrarErroDoMonitor(QWidget* APai, const QString& AMensagem) {
  MostrarErro(APai, QString::fromUtf8(TituloDoErroDoMonitor.data(),
                                      qsizetype(TituloDoErroDoMonitor.size())),
              QString::fromStdString(TextoDoErroDoMonitor(AMensagem.toStdString())));
}

} // namespace Balanca
