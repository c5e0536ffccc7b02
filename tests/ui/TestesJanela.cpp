/*
 * Drives the real main window with mouse clicks and checks what a host on a virtual serial line
 * receives, what the dialogs say and what the settings file holds afterwards. Each test gets a new
 * host and dialog watcher, then creates the window, which reads a file mapping COM1 to the virtual
 * line and COM2 to a path that does not exist. Choosing between those two ports is how a test
 * picks success or failure. Monitoring tests must wait for the port to open before the host asks
 * for a weight, and the window is torn down before the host it talks to.
 */
#include "Apoio.h"

#include "BlockSerial.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Long enough that no tick interferes with a test that does not want one.
constexpr int IntervaloSemTique = 600000;

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the caller.
std::string LerArquivo(const QString& ACaminho) {
  QFile arquivo(ACaminho);
  if (!arquivo.open(QIODevice::ReadOnly))
    return {};
  return arquivo.readAll().toStdString();
}

// QVERIFY returns from this helper alone: the test is marked as failed, but its caller carries on.
void GravarArquivo(const QString& ACaminho, const std::string& AConteudo) {
  QFile arquivo(ACaminho);
  QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
  arquivo.write(AConteudo.data(), qint64(AConteudo.size()));
}

// Whether another user of the device would be refused: the window holds it.
bool PortaOcupada(const std::string& ACaminho) {
  // The probe goes through the serial class with exceptions switched on, so a refused open lands
  // in the catch. Any connection error counts as busy, a missing device included, so the question
  // only makes sense for a path that exists.
  Balanca::TBlockSerial outro;
  outro.SetRaiseExcept(true);
  try {
    outro.Connect(ACaminho);
  } catch (const Balanca::ESynaSerError&) {
    return true;
  }
  return false;
}

} // namespace

class TestesJanela : public QObject {
  Q_OBJECT

private:
  // One folder serves the whole run, so whatever a test leaves in it is still there for the next
  // one.
  QTemporaryDir FPasta;
  QString FIni;
  std::unique_ptr<THost> FHost;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;

  // Nothing creates this path, so opening it fails with ENOENT.
  QString Faltando() const { return FPasta.filePath(QStringLiteral("nao-existe")); }

  // AConfig goes in front of [PORTAS], so it must bring its own section header and end with a
  // newline. The host must already exist, since its path is written into the file.
  void CriarJanela(const std::string& AConfig = "") {
    GravarArquivo(FIni, AConfig + "[PORTAS]\nCOM1=" + FHost->Caminho() +
                            "\nCOM2=" + Faltando().toStdString() + "\n");
    FJanela = std::make_unique<TfrmPrincipal>(FIni.toStdString());
    FJanela->show();
  }

  // The system's own words, in the user's language, as the serial layer
  // reports them.
  QString ErroDeArquivoFaltando() const {
    // ENOENT is 2 on Linux, hence the fixed number, while strerror supplies text that varies with
    // the locale.
    return QStringLiteral("Communication error 2: ") +
           QString::fromLocal8Bit(std::strerror(ENOENT)) + " (" + Faltando() + ")";
  }

  // Found by object name, so renaming the timer object makes this null and breaks the tests that
  // use it.
  QTimer* Timer() const { return FJanela->findChild<QTimer*>(QStringLiteral("FTimer")); }

  // The click toggles the box, so it must be unchecked beforehand. The interval is set first so
  // that the first tick already follows it.
  void Monitorar(int AIntervalo) {
    Timer()->setInterval(AIntervalo);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
  }

  // Bytes that reach a closed port are lost, as on a real line: a host
  // request only counts once the first tick has opened the port.
  void EsperarPortaAberta() { QTRY_VERIFY_WITH_TIMEOUT(FHost->LinhaConfigurada(), 10000); }

  void VerificarSemResposta() {
    // Several ticks pass; none of them may answer.
    QCOMPARE(Hex(FHost->Ler(1, 400)), std::string());
  }

private slots:
  // Qt Test runs this before every test and every data row. The window is not made here because
  // tests differ in the settings it should find.
  void init() {
    QVERIFY(FPasta.isValid());
    FIni = FPasta.filePath(QStringLiteral("balanca-virtual.INI"));
    FHost = std::make_unique<THost>();
    FRespondedor = std::make_unique<TRespondedor>();
  }

  // The window goes first, while its line still exists and the watcher can still dismiss a dialog
  // raised on the way out. Removing the file keeps one test's saved port from reaching the next.
  void cleanup() {
    FJanela.reset();
    FRespondedor.reset();
    FHost.reset();
    QFile::remove(FIni);
  }

  void janelaComoDesenhada() {
    CriarJanela();
    QCOMPARE(FJanela->windowTitle(), QStringLiteral("Tarvessa (Filizola / Toledo)"));
    QCOMPARE(FJanela->size(), QSize(801, 477));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(FJanela->minimumSize(), FJanela->maximumSize());
    QVERIFY(!(FJanela->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(FJanela->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(FJanela->Image2->pixmap().size(), QSize(800, 476));
    QVERIFY(QImage(QStringLiteral(":/recursos/fundo.png")).hasAlphaChannel());

    struct Controle {
      const char* nome;
      const char* classe;
      const char* pai;
      QRect geometria;
      QString texto;
    };
    // Positions are relative to the parent: Label1 at (12, 25) inside a group at (8, 217) stands
    // at (20, 242) in the window. Moving a group therefore changes one row, not those of its
    // children.
    const Controle tabela[] = {
        {"gbxConfigAplicativo",
         "QGroupBox",
         "frmPrincipal",
         {8, 217, 785, 78},
         " Configurações do aplicativo "},
        {"Label1", "QLabel", "gbxConfigAplicativo", {12, 25, 105, 13}, "Porta de comunicação"},
        {"ckbMonitorarPorta",
         "QCheckBox",
         "gbxConfigAplicativo",
         {153, 43, 281, 17},
         "Monitorar porta aguardando pedido de leitura do peso."},
        {"cbxPortaComunicacao", "QComboBox", "gbxConfigAplicativo", {12, 41, 135, 21}, "COM1"},
        {"gbxControlePeso",
         "QGroupBox",
         "frmPrincipal",
         {8, 301, 785, 74},
         " Controle de peso atual "},
        {"Label2", "QLabel", "gbxControlePeso", {12, 23, 65, 13}, "Peso a enviar"},
        {"btnPesoGerar", "QPushButton", "gbxControlePeso", {159, 37, 138, 25}, "Gerar peso"},
        {"btnPesoEnviar", "QPushButton", "gbxControlePeso", {303, 37, 138, 25}, "Enviar peso"},
        {"edtPesoAtual", "QLineEdit", "gbxControlePeso", {12, 39, 141, 21}, "1,000"},
        {"gbxSimulacoes", "QGroupBox", "frmPrincipal", {8, 386, 785, 83}, " Simulações "},
        {"btnSimularSobrepeso", "QPushButton", "gbxSimulacoes", {12, 26, 141, 25}, "Sobrepeso"},
        {"btnSimularPesoInstavel",
         "QPushButton",
         "gbxSimulacoes",
         {159, 26, 138, 25},
         "Peso instável"},
        {"btnSimularPesoNegativo",
         "QPushButton",
         "gbxSimulacoes",
         {303, 26, 138, 25},
         "Peso Negativo"},
    };
    for (const Controle& c : tabela) {
      auto* controle = FJanela->findChild<QWidget*>(QLatin1String(c.nome));
      QVERIFY2(controle, c.nome);
      // This compares the exact class, so a control replaced by a subclass with its own
      // meta-object would fail even if it looked the same.
      QCOMPARE(controle->metaObject()->className(), c.classe);
      QCOMPARE(controle->parentWidget()->objectName(), QLatin1String(c.pai));
      QCOMPARE(controle->geometry(), c.geometria);
      QString texto;
      // Each kind of control keeps its visible text under a different property. QAbstractButton
      // covers both the push buttons and the check box.
      if (auto* caixa = qobject_cast<QGroupBox*>(controle))
        texto = caixa->title();
      else if (auto* botao = qobject_cast<QAbstractButton*>(controle))
        texto = botao->text();
      else if (auto* rotulo = qobject_cast<QLabel*>(controle))
        texto = rotulo->text();
      else if (auto* edicao = qobject_cast<QLineEdit*>(controle))
        texto = edicao->text();
      else if (auto* lista = qobject_cast<QComboBox*>(controle))
        texto = lista->currentText();
      QCOMPARE(texto, c.texto);
    }

    QStringList portas;
    for (int i = 0; i < FJanela->cbxPortaComunicacao->count(); ++i)
      portas << FJanela->cbxPortaComunicacao->itemText(i);
    QCOMPARE(portas, QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                  "COM9", "COM10"}));
    QVERIFY(!FJanela->cbxPortaComunicacao->isEditable());
    QVERIFY(!FJanela->edtPesoAtual->isEnabled());
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
  }

  // The focus chain is a ring that also holds widgets outside the list, such as labels and groups,
  // so the walk records just the expected names. It ends on returning to the start or once all
  // eight are found, and the order has to match exactly.
  void ordemDeTabulacao() {
    CriarJanela();
    const QStringList esperada = {"cbxPortaComunicacao",    "ckbMonitorarPorta",
                                  "btnPesoGerar",           "btnPesoEnviar",
                                  "edtPesoAtual",           "btnSimularSobrepeso",
                                  "btnSimularPesoInstavel", "btnSimularPesoNegativo"};
    QStringList vista;
    QWidget* atual = FJanela->cbxPortaComunicacao;
    do {
      if (esperada.contains(atual->objectName()))
        vista << atual->objectName();
      atual = atual->nextInFocusChain();
    } while (atual != FJanela->cbxPortaComunicacao && vista.size() < esperada.size());
    QCOMPARE(vista, esperada);
  }

  void dicaMostraOndeAPortaLeva() {
    CriarJanela();
    // Item 0 is COM1, which has an entry and shows the host's path. Item 2 is COM3, which has none
    // and falls back to /dev/ttyS2.
    QCOMPARE(FJanela->cbxPortaComunicacao->itemData(0, Qt::ToolTipRole).toString(),
             QString::fromStdString(FHost->Caminho()));
    QCOMPARE(FJanela->cbxPortaComunicacao->itemData(2, Qt::ToolTipRole).toString(),
             QStringLiteral("/dev/ttyS2"));
  }

  // With no saved choice the window starts on defaults and leaves the device alone: the timer is
  // idle and another program could still open the port.
  void primeiraExecucao() {
    CriarJanela();
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), QStringLiteral("COM1"));
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
    QVERIFY(!Timer()->isActive());
    QCOMPARE(Timer()->interval(), 500);
    QVERIFY(!PortaOcupada(FHost->Caminho()));
  }

  // Case does not matter when the saved name is matched, but a name off the list, or an empty one,
  // selects COM1.
  void portaRestauradaDoArquivo_data() {
    QTest::addColumn<QString>("guardada");
    QTest::addColumn<QString>("selecionada");
    QTest::newRow("exata") << "COM3"
                           << "COM3";
    QTest::newRow("minusculas") << "com2"
                                << "COM2";
    QTest::newRow("dez") << "COM10"
                         << "COM10";
    QTest::newRow("fora da lista") << "COM11"
                                   << "COM1";
    QTest::newRow("vazia") << ""
                           << "COM1";
  }

  void portaRestauradaDoArquivo() {
    QFETCH(QString, guardada);
    QFETCH(QString, selecionada);
    CriarJanela("[config]\nportacomunicacao=" + guardada.toStdString() + "\n");
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), selecionada);
    FJanela->close();
    // Closing writes the name as the list spells it but keeps the key as found:
    // "portacomunicacao=com2" becomes "portacomunicacao=COM2", not a second key.
    QVERIFY(LerArquivo(FIni).find("portacomunicacao=" + selecionada.toStdString() + "\n") !=
            std::string::npos);
  }

  void enviarPesoAbreEnviaEDeixaAberta() {
    CriarJanela();
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    // The initial reading "1,000" travels as the five digits 01000 between 02 and 03, seven bytes
    // in all.
    QCOMPARE(Hex(FHost->Ler(7, 5000)), std::string("02 30 31 30 30 30 03"));
    // The port stays held after the send, although no monitoring is running.
    QVERIFY(PortaOcupada(FHost->Caminho()));
    QVERIFY(!Timer()->isActive());
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  void simulacoesEnviamEFicam_data() {
    QTest::addColumn<QString>("botao");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("sobrepeso") << "btnSimularSobrepeso"
                               << "SSSSS";
    QTest::newRow("instavel") << "btnSimularPesoInstavel"
                              << "IIIII";
    QTest::newRow("negativo") << "btnSimularPesoNegativo"
                              << "NNNNN";
  }

  void simulacoesEnviamEFicam() {
    QFETCH(QString, botao);
    QFETCH(QString, codigo);
    CriarJanela();
    const std::string quadro = Quadro(codigo.toStdString());
    // The host reads each reply as it comes: the reopening before the next
    // reply purges the line, and on a virtual pair that reaches unread bytes.
    QTest::mouseClick(FJanela->findChild<QPushButton*>(botao), Qt::LeftButton);
    QCOMPARE(Hex(FHost->Ler(7, 5000)), Hex(quadro));
    // A plain send after the simulation must repeat the code, which shows that the simulation
    // replaced the current reading and did not just send once.
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QCOMPARE(Hex(FHost->Ler(7, 5000)), Hex(quadro));
    QCOMPARE(FJanela->edtPesoAtual->text(), codigo);
  }

  void gerarPesoMudaALeituraSemEnviar() {
    CriarJanela();
    // One or two digits, a comma and three digits: 9,999 and 12,345 match, 100,000 does not.
    // Repeating the click checks a run of generated values.
    const QRegularExpression padrao(QStringLiteral("^\\d{1,2},\\d{3}$"));
    for (int i = 0; i < 20; ++i) {
      QTest::mouseClick(FJanela->btnPesoGerar, Qt::LeftButton);
      QVERIFY2(padrao.match(FJanela->edtPesoAtual->text()).hasMatch(),
               qPrintable(FJanela->edtPesoAtual->text()));
    }
    // Generating must neither send a byte nor open the port.
    QCOMPARE(FHost->Ler(1, 200), std::string());
    QVERIFY(!PortaOcupada(FHost->Caminho()));
  }

  void monitorRespondeSoAoEnqSozinho() {
    CriarJanela();
    Monitorar(50);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->Ler(7, 5000)), std::string("02 30 31 30 30 30 03"));

    // A request counts only when it arrives alone: a doubled one, a different byte, or one
    // followed by a carriage return must all stay unanswered.
    for (const std::string& outro :
         {std::string("\x05\x05"), std::string("\x06"), std::string("\x05\r")}) {
      FHost->Escrever(outro);
      // The pause also keeps the requests apart, since bytes arriving together would be judged as
      // one longer message.
      VerificarSemResposta();
    }
    // While monitoring, a simulation still sends at once, and the next request gets the same code
    // again.
    QTest::mouseClick(FJanela->btnSimularPesoInstavel, Qt::LeftButton);
    QCOMPARE(Hex(FHost->Ler(7, 5000)), Hex(Quadro("IIIII")));
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->Ler(7, 5000)), Hex(Quadro("IIIII")));
    QVERIFY(Timer()->isActive());
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  void monitorNoIntervaloReal() {
    CriarJanela();
    Monitorar(500);
    QVERIFY(!FHost->LinhaConfigurada()); // checking the box opens nothing
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->Ler(7, 5000)), std::string("02 30 31 30 30 30 03"));
    // Unchecking stops the timer, so the request sent afterwards finds nobody to answer it.
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QVERIFY(!Timer()->isActive());
    FHost->Escrever("\x05");
    VerificarSemResposta();
  }

  void monitorEmPortaInexistenteParaComErro() {
    CriarJanela();
    // Item 1 is COM2, the path that does not exist, so the first tick fails to open it.
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    Monitorar(50);
    QTRY_VERIFY_WITH_TIMEOUT(!FRespondedor->Vistos.isEmpty(), 5000);
    const TDialogoVisto visto = FRespondedor->Vistos.first();
    QCOMPARE(visto.Texto,
             QStringLiteral("Ocorreu o seguinte erro: \r\n") + ErroDeArquivoFaltando());
    QCOMPARE(visto.Icone, QMessageBox::Critical);
    QCOMPARE(visto.Botoes, QStringList{"OK"});
    // The failed tick stops the timer but leaves the box checked. The two have to be told apart,
    // because the box alone does not show whether monitoring is running.
    QVERIFY(!Timer()->isActive());
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
    // At 50 ms, four more ticks would fit in this wait, each with another dialog.
    QTest::qWait(200);
    QCOMPARE(FRespondedor->Vistos.size(), 1); // halted: no further ticks

    // Back to a port that works: unchecking and checking resumes.
    FJanela->cbxPortaComunicacao->setCurrentIndex(0);
    // The box is still checked, so the first click unchecks it and the second starts the timer
    // again.
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->Ler(7, 5000)), std::string("02 30 31 30 30 30 03"));
  }

  // A failed manual send must leave monitoring on, unlike a failed tick, which halts it. The
  // ten-minute interval keeps a tick from hitting the missing port and adding a dialog of its own.
  void envioFalhoComMonitoracaoReligaOTimer() {
    CriarJanela();
    Monitorar(IntervaloSemTique);
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    QVERIFY(Timer()->isActive());
  }

  // The simulated code must not replace the reading when it could not be sent, so the field still
  // shows 1,000 and not SSSSS. The dialog carries the bare error text here, without the
  // introduction that the monitoring error has.
  void sobrepesoEmPortaInexistenteMantemALeitura() {
    CriarJanela();
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    QTest::mouseClick(FJanela->btnSimularSobrepeso, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    const TDialogoVisto visto = FRespondedor->Vistos.first();
    QCOMPARE(visto.Texto, ErroDeArquivoFaltando());
    QCOMPARE(visto.Titulo, QApplication::applicationDisplayName());
    QCOMPARE(visto.Icone, QMessageBox::Critical);
    QCOMPARE(visto.Botoes, QStringList{"OK"});
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
  }

  void guardasDePortaVazia() {
    CriarJanela();
    // Index -1 clears the selection, which leaves the port name empty.
    FJanela->cbxPortaComunicacao->setCurrentIndex(-1);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    QCOMPARE(FRespondedor->Vistos.last().Texto,
             QStringLiteral("Antes de ativar a monitoração informe a porta de comunicação."));
    // The refused click must not leave the box checked with the timer idle.
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
    QVERIFY(!Timer()->isActive());

    // Sending has its own guard and message, so the watcher's count goes from one to two.
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 2, 5000);
    QCOMPARE(FRespondedor->Vistos.last().Texto,
             QStringLiteral("Porta de comunicação não informada. abortando..."));
  }

  void fecharGravaAPortaEALibera() {
    CriarJanela("; ours\n[CONFIG]\nPortaComunicacao=COM1\n");
    FJanela->cbxPortaComunicacao->setCurrentIndex(0);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    FHost->Descartar();
    QVERIFY(PortaOcupada(FHost->Caminho()));
    // The choice moves to COM5 while the device of COM1 is still open. Closing must save the new
    // choice and yet release the port that is really held.
    FJanela->cbxPortaComunicacao->setCurrentIndex(4);
    FJanela->close();
    // The whole file is compared, so the user's comment, the order of the sections and the port
    // entries must survive the save, with one value changed.
    QCOMPARE(LerArquivo(FIni), "; ours\n[CONFIG]\nPortaComunicacao=COM5\n[PORTAS]\nCOM1=" +
                                   FHost->Caminho() + "\nCOM2=" + Faltando().toStdString() + "\n");
    QVERIFY(!PortaOcupada(FHost->Caminho()));
  }

  void fecharComGravacaoFalhaAindaLibera() {
    CriarJanela();
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    FHost->Descartar();
    // The settings file turns into a folder: no save can succeed.
    const std::string antes = LerArquivo(FIni);
    // The original is moved aside so its content can be compared at the end.
    QVERIFY(QFile::rename(FIni, FIni + ".bak"));
    QVERIFY(QDir().mkdir(FIni));
    FJanela->close();
    // No waiting is needed: the modal box is shown and answered before close() returns.
    QCOMPARE(FRespondedor->Vistos.size(), 1);
    QVERIFY(FRespondedor->Vistos.first().Texto.contains(FIni));
    // A failed save must not keep the port held or the window open.
    QVERIFY(!PortaOcupada(FHost->Caminho()));
    QVERIFY(!FJanela->isVisible());
    // The file removal in cleanup() cannot delete a folder, and a leftover one would stop the next
    // test from writing its settings.
    QDir(FIni).removeRecursively();
    QCOMPARE(LerArquivo(FIni + ".bak"), antes);
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestesJanela)
#include "TestesJanela.moc"
