// A long run through the real window and a pseudo-terminal: thousands of
// requests, each reply checked byte for byte, the reading changed by the
// buttons along the way, and the process's descriptors and memory watched.

#include "Apoio.h"
#include "Medidas.h"

#include "uPrincipal.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Ciclos = 2000;
constexpr int CiclosDeAquecimento = 100;
constexpr int CiclosPorLeitura = 100;
constexpr int PrazoGeneroso = 10000;

// The payload a reading must give, worked out apart from the tool: a status
// code goes as it is; a weight of three decimals goes as its grams, with at
// least five digits.
std::string PayloadEsperado(const QString& ALeitura) {
  if (ALeitura == "IIIII" || ALeitura == "NNNNN" || ALeitura == "SSSSS")
    return ALeitura.toStdString();
  std::string digitos;
  for (QChar c : ALeitura)
    if (c.isDigit())
      digitos += static_cast<char>(c.unicode());
  while (digitos.size() > 1 && digitos.front() == '0')
    digitos.erase(0, 1);
  return std::string(digitos.size() < 5 ? 5 - digitos.size() : 0, '0') + digitos;
}

} // namespace

class TestesResistencia : public QObject {
  Q_OBJECT

private slots:
  void doisMilCiclosSemPerdaNemCrescimento() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    THost host;
    TRespondedor respondedor;
    const QString ini = pasta.filePath(QStringLiteral("balanca-virtual.INI"));
    {
      QFile arquivo(ini);
      QVERIFY(arquivo.open(QIODevice::WriteOnly));
      arquivo.write(QByteArray::fromStdString("[PORTAS]\nCOM1=" + host.Caminho() + "\n"));
    }
    TfrmPrincipal janela(ini.toStdString());
    janela.show();
    // Only this instance ticks faster; the tool itself keeps its 500 ms.
    janela.findChild<QTimer*>(QStringLiteral("FTimer"))->setInterval(1);
    QTest::mouseClick(janela.ckbMonitorarPorta, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(host.LinhaConfigurada(), PrazoGeneroso);

    // How the reading changes every CiclosPorLeitura cycles; the buttons
    // that send are answered at once, and that frame is checked too.
    struct TMudanca {
      QPushButton* Botao;
      bool Envia;
    };
    const std::vector<TMudanca> mudancas = {
        {janela.btnPesoGerar, false},           {janela.btnSimularPesoInstavel, true},
        {janela.btnPesoGerar, false},           {janela.btnSimularSobrepeso, true},
        {janela.btnPesoGerar, false},           {janela.btnSimularPesoNegativo, true},
    };

    long memoriaInicial = 0;
    int descritoresIniciais = 0;
    int respostasConferidas = 0;
    for (int ciclo = 0; ciclo < Ciclos; ++ciclo) {
      if (ciclo == CiclosDeAquecimento) {
        memoriaInicial = MemoriaResidenteKiB();
        descritoresIniciais = DescritoresAbertos();
      }
      if (ciclo % CiclosPorLeitura == CiclosPorLeitura / 2) {
        const TMudanca& mudanca = mudancas[(ciclo / CiclosPorLeitura) % mudancas.size()];
        QTest::mouseClick(mudanca.Botao, Qt::LeftButton);
        if (mudanca.Envia) {
          const std::string esperado = Quadro(PayloadEsperado(janela.edtPesoAtual->text()));
          QCOMPARE(Hex(host.Ler(7, PrazoGeneroso)), Hex(esperado));
        }
      }
      const std::string esperado = Quadro(PayloadEsperado(janela.edtPesoAtual->text()));
      QVERIFY(host.Escrever("\x05"));
      const std::string resposta = host.Ler(7, PrazoGeneroso);
      if (resposta != esperado)
        QFAIL(qPrintable(QStringLiteral("cycle %1: got %2, wanted %3")
                             .arg(ciclo)
                             .arg(QString::fromStdString(Hex(resposta)),
                                  QString::fromStdString(Hex(esperado)))));
      ++respostasConferidas;
    }
    QCOMPARE(respostasConferidas, Ciclos);
    QCOMPARE(host.Ler(1, 100), std::string()); // nothing extra came

    const int descritoresFinais = DescritoresAbertos();
    const long crescimento = MemoriaResidenteKiB() - memoriaInicial;
    QVERIFY2(descritoresFinais <= descritoresIniciais + 2,
             qPrintable(QStringLiteral("descriptors %1 -> %2")
                            .arg(descritoresIniciais)
                            .arg(descritoresFinais)));
    QVERIFY2(crescimento < FolgaDeMemoriaKiB(2048),
             qPrintable(QStringLiteral("VmRSS grew by %1 KiB").arg(crescimento)));
    QVERIFY(respondedor.Vistos.isEmpty());
    qInfo("%d cycles, VmRSS %+ld KiB, descriptors %d -> %d", Ciclos, crescimento,
          descritoresIniciais, descritoresFinais);
  }
};

QTEST_MAIN(TestesResistencia)
#include "TestesResistencia.moc"
