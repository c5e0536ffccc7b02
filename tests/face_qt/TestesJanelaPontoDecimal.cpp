// The window under a locale that writes weights with a decimal point, as
// many hosts' machines are set up: the reading and the wire follow it,
// unless a Brazilian scale's format is asked for.

#include "Apoio.h"

#include "uPrincipal.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

class TestesJanelaPontoDecimal : public QObject {
  Q_OBJECT

private:
  QTemporaryDir FPasta;
  std::unique_ptr<TParComEventos> FHost;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;

  void Monitorar() {
    FJanela->findChild<QTimer*>(QStringLiteral("FTimer"))->setInterval(20);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(FHost->LinhaConfigurada(), 10000);
  }

  std::string Pedir() {
    if (!FHost->Escrever("\x05"))
      return "(the host could not write)";
    return Hex(FHost->LerAte(7, 10000ms));
  }

private slots:
  void initTestCase() {
    // Set by CTest; without it these cases would prove nothing.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral("."));
  }

  void init() {
    QVERIFY(FPasta.isValid());
    FHost = std::make_unique<TParComEventos>();
    FRespondedor = std::make_unique<TRespondedor>();
    const QString ini = FPasta.filePath(QStringLiteral("balanca-virtual.INI"));
    QFile arquivo(ini);
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write(QByteArray::fromStdString("[PORTAS]\nCOM1=" + FHost->CaminhoDoDispositivo() + "\n"));
    arquivo.close();
    FJanela = std::make_unique<TfrmPrincipal>(ini.toStdString());
    FJanela->show();
  }

  void cleanup() {
    FJanela.reset();
    FRespondedor.reset();
    FHost.reset();
  }

  // "1,000" is no number here: the reading goes out as the user sees it.
  void leituraInicialVaiComoTexto() {
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QCOMPARE(Hex(FHost->LerAte(7, 10000ms)), std::string("02 31 2C 30 30 30 03"));
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  // 7.318 kg lies just below its decimal form in binary; the host still
  // gets 7318 grams.
  void pesoComPontoVaiEmGramas() {
    // The box only shows the reading; the core holds it.
    FJanela->Comportamento().DefinirLeitura("7.318");
    Monitorar();
    QCOMPARE(Pedir(), std::string("02 30 37 33 31 38 03"));
  }

  // What "Gerar peso" shows is written with a point, and the host gets the
  // very digits the user reads.
  void pesoGeradoUsaOPontoDoUsuario() {
    Monitorar();
    const QRegularExpression padrao(QStringLiteral("^(\\d)\\.(\\d{3})$"));
    for (int i = 0; i < 5; ++i) {
      QTest::mouseClick(FJanela->btnPesoGerar, Qt::LeftButton);
      const QString leitura = FJanela->edtPesoAtual->text();
      const QRegularExpressionMatch partes = padrao.match(leitura);
      QVERIFY2(partes.hasMatch(), qPrintable(leitura));
      const std::string gramas = ("0" + partes.captured(1) + partes.captured(2)).toStdString();
      QCOMPARE(Pedir(), Hex(Quadro(gramas)));
    }
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  // Asked for a Brazilian scale's format (--formato-brasileiro), the same
  // window under the same locale shows and sends weights with a comma: the
  // initial "1,000" is 1 kg, and a generated weight reads "7,318".
  void formatoBrasileiroValeSobEsteLocale() {
    FJanela->Comportamento().UsarFormatoBrasileiro();
    Monitorar();
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
    QCOMPARE(Pedir(), std::string("02 30 31 30 30 30 03"));
    const QRegularExpression padrao(QStringLiteral("^(\\d),(\\d{3})$"));
    for (int i = 0; i < 5; ++i) {
      QTest::mouseClick(FJanela->btnPesoGerar, Qt::LeftButton);
      const QString leitura = FJanela->edtPesoAtual->text();
      const QRegularExpressionMatch partes = padrao.match(leitura);
      QVERIFY2(partes.hasMatch(), qPrintable(leitura));
      const std::string gramas = ("0" + partes.captured(1) + partes.captured(2)).toStdString();
      QCOMPARE(Pedir(), Hex(Quadro(gramas)));
    }
  }
};

QTEST_MAIN(TestesJanelaPontoDecimal)
#include "TestesJanelaPontoDecimal.moc"
