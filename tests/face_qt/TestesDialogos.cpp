// The error boxes answer only a key pressed while they show: repeats of a key
// held down before (or left down by an automation tool) must not close them.

#include "Dialogos.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

void EnviarTecla(QWidget* AAlvo, QEvent::Type ATipo, quint64 AMomento, bool AMarcadaRepetida) {
  QKeyEvent tecla(ATipo, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), AMarcadaRepetida);
  tecla.setTimestamp(AMomento);
  QApplication::sendEvent(AAlvo, &tecla);
}

// A key that a display repeats: each repeat is a release and a press stamped
// with the same time; the toolkit flags the press only when it saw both.
void EnviarRepeticoes(QWidget* AAlvo, quint64 AInicio, bool AMarcadas) {
  for (quint64 momento = AInicio; momento < AInicio + 200; momento += 40) {
    EnviarTecla(AAlvo, QEvent::KeyRelease, momento, AMarcadas);
    EnviarTecla(AAlvo, QEvent::KeyPress, momento, AMarcadas);
  }
}

// Where keys go in the box: the widget that holds the focus, or the box.
QWidget* AlvoDasTeclas(QWidget* ACaixa) {
  QWidget* foco = ACaixa->focusWidget();
  return foco ? foco : ACaixa;
}

} // namespace

class TestesDialogos : public QObject {
  Q_OBJECT

private:
  // Runs AMostrar, which shows a modal box; once the box is up, AAgir acts
  // on it. A box still open after a long limit is closed, so no test hangs.
  void ComCaixaAberta(const std::function<void()>& AMostrar,
                      const std::function<void(QWidget*)>& AAgir) {
    QTimer relogio;
    relogio.setInterval(10);
    int esperas = 0;
    bool agiu = false;
    connect(&relogio, &QTimer::timeout, this, [&] {
      QWidget* caixa = QApplication::activeModalWidget();
      if (caixa && !agiu) {
        agiu = true;
        AAgir(caixa);
      } else if (caixa && ++esperas > 2000) {
        caixa->close();
      }
    });
    relogio.start();
    AMostrar();
    QVERIFY(agiu);
  }

private slots:
  void teclaRepetidaNaoFechaACaixa_data() {
    QTest::addColumn<bool>("doMonitor");
    QTest::addColumn<bool>("marcadas");
    QTest::newRow("caixa padrão, repetições marcadas") << false << true;
    QTest::newRow("caixa padrão, pares de mesmo momento") << false << false;
    QTest::newRow("caixa do monitor, repetições marcadas") << true << true;
    QTest::newRow("caixa do monitor, pares de mesmo momento") << true << false;
  }

  void teclaRepetidaNaoFechaACaixa() {
    QFETCH(bool, doMonitor);
    QFETCH(bool, marcadas);
    bool visivelAposRepeticoes = false;
    bool visivelAposTeclaNova = true;
    const auto mostrar = [&] {
      if (doMonitor)
        Balanca::MostrarErroDoMonitor(nullptr, QStringLiteral("Communication error 5"));
      else
        Balanca::MostrarErroPadrao(nullptr, QStringLiteral("Falhou"));
    };
    ComCaixaAberta(mostrar, [&](QWidget* ACaixa) {
      EnviarRepeticoes(AlvoDasTeclas(ACaixa), 1000, marcadas);
      QApplication::processEvents();
      visivelAposRepeticoes = ACaixa->isVisible();
      // The key goes up, then a press of its own: that one answers.
      EnviarTecla(AlvoDasTeclas(ACaixa), QEvent::KeyRelease, 1500, false);
      EnviarTecla(AlvoDasTeclas(ACaixa), QEvent::KeyPress, 1700, false);
      EnviarTecla(AlvoDasTeclas(ACaixa), QEvent::KeyRelease, 1760, false);
      QTRY_VERIFY_WITH_TIMEOUT(!ACaixa->isVisible(), 10000);
      visivelAposTeclaNova = ACaixa->isVisible();
    });
    QVERIFY(visivelAposRepeticoes);
    QVERIFY(!visivelAposTeclaNova);
  }
};

QTEST_MAIN(TestesDialogos)
#include "TestesDialogos.moc"
