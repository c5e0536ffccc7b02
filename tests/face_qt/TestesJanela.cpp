/*
 * Drives the real window with simulated clicks and checks the bytes at the host's end of a virtual
 * pair, the dialogs the responder records and the settings file. CriarJanela writes an INI where
 * COM1 leads to the live pair and COM2 to a missing path, then builds the window from it.
 * Monitoring tests set the timer's interval, tick the box and wait for the line to be configured
 * before they send a request. Whether the window holds the device is found by trying to open it a
 * second time.
 */
#include "Apoio.h"
#include "JanelaEmTeste.h"

#include "BlockSerial.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Long enough that no tick interferes with a test that does not want one.
constexpr int IntervaloSemTique = 600000;

std::string LerArquivo(const QString& ACaminho) {
  return Balanca::Testes::LerBytes(ACaminho.toStdString());
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on.
void GravarArquivo(const QString& ACaminho, const std::string& AConteudo) {
  QVERIFY(Balanca::Testes::GravarBytes(ACaminho.toStdString(), AConteudo));
}

// Whether another user of the device would be refused: the window holds it.
bool PortaOcupada(const std::string& ACaminho) {
  Balanca::TBlockSerial outro;
  // The probe learns of a refusal only through the exception; without this setting a failed
  // Connect would fall through to the false below.
  outro.SetRaiseExcept(true);
  try {
    outro.Connect(ACaminho);
  } catch (const Balanca::ESynaSerError&) {
    // Every ESynaSerError counts as busy, whatever its cause, so the tests pass only the device of
    // the live pair, which is known to exist.
    return true;
  }
  return false;
}

// Relative luminance, as contrast between text and background is measured.
double Luminancia(QColor ACor) {
  // Turns a gamma-encoded channel (0 to 1) into linear light: 0.5 becomes about 0.214. The three
  // weights below add up to 1, so black gives 0 and white gives 1.
  const auto canal = [](double AValor) {
    return AValor <= 0.03928 ? AValor / 12.92 : std::pow((AValor + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * canal(ACor.redF()) + 0.7152 * canal(ACor.greenF()) +
         0.0722 * canal(ACor.blueF());
}

// The contrast between the darkest pixel (the strokes of the text) and the
// most common one (the box's background) of AImagem.
double ContrasteDoTexto(const QImage& AImagem) {
  QHash<QRgb, int> vezes;
  // Starts at white so that the first darker pixel replaces it; an entirely white image keeps
  // white and ends with a contrast of 1.
  QRgb maisEscuro = qRgb(255, 255, 255);
  for (int y = 0; y < AImagem.height(); ++y)
    for (int x = 0; x < AImagem.width(); ++x) {
      const QRgb cor = AImagem.pixel(x, y);
      ++vezes[cor];
      if (Luminancia(QColor(cor)) < Luminancia(QColor(maisEscuro)))
        maisEscuro = cor;
    }
  // Starting from the darkest colour gives the search a valid entry to beat; a colour must be
  // strictly more frequent to take its place.
  QRgb fundo = maisEscuro;
  for (auto it = vezes.cbegin(); it != vezes.cend(); ++it)
    if (it.value() > vezes.value(fundo))
      fundo = it.key();
  // The lighter colour goes on top, so the ratio is 1 or more for dark text on a light box. Black
  // on white gives 1.05 / 0.05 = 21; a mid grey of luminance 0.214 on white gives 1.05 / 0.264,
  // about 3.98.
  return (Luminancia(QColor(fundo)) + 0.05) / (Luminancia(QColor(maisEscuro)) + 0.05);
}

} // namespace

class TestesJanela : public TJanelaEmTeste {
  Q_OBJECT

private:

  // AConfig goes in front of the [PORTAS] section and must be empty or end with a line break, or
  // the section header would be glued to its last line. Needs FHost from Preparar for the path of
  // COM1.
  void CriarJanela(const std::string& AConfig = "") {
    GravarArquivo(FIni, AConfig + "[PORTAS]\nCOM1=" + FHost->CaminhoDoDispositivo() +
                            "\nCOM2=" + Faltando().toStdString() + "\n");
    // Built only now, because the window takes its port names and saved choice from the file just
    // written.
    FJanela = std::make_unique<TfrmPrincipal>(FIni.toStdString());
    FJanela->show();
  }

  // The system's own words, in the user's language, as the serial layer
  // reports them.
  QString ErroDeArquivoFaltando() const {
    // ENOENT is 2 on Linux, hence the fixed number; only the text from strerror depends on the
    // locale, and it comes in the locale's own encoding.
    return QStringLiteral("Communication error 2: ") +
           QString::fromLocal8Bit(std::strerror(ENOENT)) + " (" + Faltando() + ")";
  }

  // Expects the box to be unticked, since the click toggles it. The interval is set while the
  // timer is still stopped, so that the first tick does not wait for the initial 500 ms.
  void Monitorar(int AIntervalo) {
    Timer()->setInterval(AIntervalo);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
  }

  // Bytes that reach a closed port are lost, as on a real line: a host
  // request only counts once the first tick has opened the port.
  void EsperarPortaAberta() { QTRY_VERIFY_WITH_TIMEOUT(FHost->LinhaConfigurada(), 10000); }

  // Asks for a single byte, so any output fails the check, not just a complete frame. With a 50 ms
  // timer the 400 ms cover about eight ticks.
  void VerificarSemResposta() {
    // Several ticks pass; none of them may answer.
    QCOMPARE(Hex(FHost->LerAte(1, 400ms)), std::string());
  }

private slots:
  // Qt Test calls this before each test function and each data row, so every row gets its own host
  // and responder. The window is left for the test to build, as the settings file must be written
  // first.
  void init() { Preparar(); }
  // Also runs after a failed test. The folder lives as long as the test object, so the settings
  // file has to be removed between tests.
  void cleanup() { Encerrar(); }

  void janelaComoDesenhada() {
    CriarJanela();
    QCOMPARE(FJanela->windowTitle(), QStringLiteral("Tarvessa (Filizola / Toledo)"));
    QCOMPARE(FJanela->size(), QSize(801, 477));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(FJanela->minimumSize(), FJanela->maximumSize());
    QVERIFY(!(FJanela->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(FJanela->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(FJanela->Image2->pixmap().size(), QSize(800, 476));
    QVERIFY(QImage(QStringLiteral(":/recursos/fundo.png")).hasAlphaChannel());

    // One expected control: its object name, its exact class, the object name of its direct
    // parent, its geometry relative to that parent and its caption or content.
    struct Controle {
      const char* nome;
      const char* classe;
      const char* pai;
      QRect geometria;
      QString texto;
    };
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
      // Compares the class name itself, so replacing a control with a subclass that has its own
      // meta-object fails here too.
      QCOMPARE(controle->metaObject()->className(), c.classe);
      QCOMPARE(controle->parentWidget()->objectName(), QLatin1String(c.pai));
      QCOMPARE(controle->geometry(), c.geometria);
      QString texto;
      // Each kind of widget keeps its text behind a different accessor; push buttons and check
      // boxes share the QAbstractButton branch. A kind with no branch would leave the text empty
      // and fail the comparison.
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

  void ordemDeTabulacao() {
    CriarJanela();
    const QStringList esperada = {"cbxPortaComunicacao",    "ckbMonitorarPorta",
                                  "btnPesoGerar",           "btnPesoEnviar",
                                  "edtPesoAtual",           "btnSimularSobrepeso",
                                  "btnSimularPesoInstavel", "btnSimularPesoNegativo"};
    QStringList vista;
    QWidget* atual = FJanela->cbxPortaComunicacao;
    do {
      // The focus chain also runs through labels, groups and inner widgets, which are passed over.
      // It includes disabled widgets as well, so edtPesoAtual is found in its place although Tab
      // would skip it.
      if (esperada.contains(atual->objectName()))
        vista << atual->objectName();
      // The walk ends when it is back at the combo box or has collected all the expected names, so
      // a missing control cannot make it loop forever.
      atual = atual->nextInFocusChain();
    } while (atual != FJanela->cbxPortaComunicacao && vista.size() < esperada.size());
    QCOMPARE(vista, esperada);
  }

  void dicaMostraOndeAPortaLeva() {
    CriarJanela();
    QCOMPARE(FJanela->cbxPortaComunicacao->itemData(0, Qt::ToolTipRole).toString(),
             QString::fromStdString(FHost->CaminhoDoDispositivo()));
    // Item 2 is COM3, which the settings file does not map, so it shows the default device,
    // numbered from zero: COM3 leads to ttyS2.
    QCOMPARE(FJanela->cbxPortaComunicacao->itemData(2, Qt::ToolTipRole).toString(),
             QStringLiteral("/dev/ttyS2"));
  }

  void primeiraExecucao() {
    CriarJanela();
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), QStringLiteral("COM1"));
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
    QVERIFY(!Timer()->isActive());
    QCOMPARE(Timer()->interval(), 500);
    // Merely showing the window must not take the device.
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
  }

  // Where the saved choice stands in the list, and what the close writes
  // back: only the value changes, in the file's own case, line ends and
  // spacing.
  void portaRestauradaDoArquivo_data() {
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("selecionada");
    QTest::addColumn<QString>("depois");
    // Builds a CRLF file around one saved value. In the row "minusculas", PortaComunicacao=com2
    // must become PortaComunicacao=COM2 while the comment line and each line break stay as they
    // were.
    const auto linha = [](const char* ANome, const QString& AGuardada, const char* ASelecionada,
                          const QString& AGravada) {
      const QString modelo = QStringLiteral("; port\r\n[CONFIG]\r\nPortaComunicacao=%1\r\n");
      QTest::newRow(ANome) << modelo.arg(AGuardada) << ASelecionada << modelo.arg(AGravada);
    };
    linha("exata", "COM3", "COM3", "COM3");
    linha("minusculas", "com2", "COM2", "COM2");
    linha("misturada", "cOm5", "COM5", "COM5");
    linha("dez", "COM10", "COM10", "COM10");
    // From here to "vazia", the saved value matches no list item exactly, even without regard to
    // case: COM1 is selected and the close writes it over the old value.
    linha("fora da lista", "COM11", "COM1", "COM1");
    linha("zero", "COM0", "COM1", "COM1");
    linha("nome com sobra", "COM1x", "COM1", "COM1");
    linha("so o prefixo", "COM", "COM1", "COM1");
    linha("zero a esquerda", "COM02", "COM1", "COM1");
    linha("caminho em vez de nome", "/dev/ttyS1", "COM1", "COM1");
    linha("vazia", "", "COM1", "COM1");
    linha("espacos em volta ficam", "  com3 ", "COM3", "  COM3 ");
    // Every name in the list, this time in a file with plain LF line ends, must survive a load and
    // a close unchanged.
    for (int i = 1; i <= 10; ++i) {
      const QString nome = QStringLiteral("COM%1").arg(i);
      QTest::newRow(qPrintable(nome)) << QStringLiteral("[CONFIG]\nPortaComunicacao=%1\n").arg(nome)
                                      << nome << QStringLiteral("[CONFIG]\nPortaComunicacao=%1\n").arg(nome);
    }
    QTest::newRow("secao e chave em minusculas")
        << "[config]\nportacomunicacao=com2\n" << "COM2" << "[config]\nportacomunicacao=COM2\n";
  }

  void portaRestauradaDoArquivo() {
    QFETCH(QString, antes);
    QFETCH(QString, selecionada);
    QFETCH(QString, depois);
    CriarJanela(antes.toStdString());
    // The [PORTAS] part that CriarJanela appended, kept to prove that the close leaves it alone.
    // The cut is counted in UTF-8 bytes because LerArquivo returns bytes, not QChars.
    const std::string portas = LerArquivo(FIni).substr(antes.toUtf8().size());
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), selecionada);
    FJanela->close();
    QCOMPARE(LerArquivo(FIni), depois.toStdString() + portas);
  }

  void enviarPesoAbreEnviaEDeixaAberta() {
    CriarJanela();
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    // The reading 1,000 travels as the five digits 01000 between the bytes 02 and 03, seven bytes
    // in all.
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
    QVERIFY(PortaOcupada(FHost->CaminhoDoDispositivo()));
    QVERIFY(!Timer()->isActive());
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  // Five letters stand in the frame where a weight has its five digits, so these replies are seven
  // bytes long as well.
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
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), Hex(quadro));
    // The second click sends the current reading again: the same frame proves that the simulation
    // replaced the reading and did not just send a passing reply.
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), Hex(quadro));
    QCOMPARE(FJanela->edtPesoAtual->text(), codigo);
  }

  void gerarPesoMudaALeituraSemEnviar() {
    CriarJanela();
    // One or two digits, a comma and three digits: 1,000 and 12,345 match, a simulation code such
    // as SSSSS does not.
    const QRegularExpression padrao(QStringLiteral("^\\d{1,2},\\d{3}$"));
    // Repeated because one generated value could fit the pattern by chance.
    for (int i = 0; i < 20; ++i) {
      QTest::mouseClick(FJanela->btnPesoGerar, Qt::LeftButton);
      QVERIFY2(padrao.match(FJanela->edtPesoAtual->text()).hasMatch(),
               qPrintable(FJanela->edtPesoAtual->text()));
    }
    // Checked once after all the clicks: no byte was sent and the device was never left open.
    QCOMPARE(FHost->LerAte(1, 200ms), std::string());
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
  }

  void monitorRespondeSoAoEnqSozinho() {
    CriarJanela();
    Monitorar(50);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));

    // A doubled request, another control byte and a request with a trailing byte: each is written
    // in one go and must be met with silence.
    for (const std::string& outro :
         {std::string("\x05\x05"), std::string("\x06"), std::string("\x05\r")}) {
      FHost->Escrever(outro);
      VerificarSemResposta();
    }
    QTest::mouseClick(FJanela->btnSimularPesoInstavel, Qt::LeftButton);
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), Hex(Quadro("IIIII")));
    // The request after the simulation must get the simulated code, so monitoring and buttons
    // share one reading.
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), Hex(Quadro("IIIII")));
    QVERIFY(Timer()->isActive());
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  void monitorNoIntervaloReal() {
    CriarJanela();
    Monitorar(500);
    // Has to be checked straight after the click, before the first 500 ms tick opens the port.
    QVERIFY(!FHost->LinhaConfigurada()); // checking the box opens nothing
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QVERIFY(!Timer()->isActive());
    FHost->Escrever("\x05");
    VerificarSemResposta();
  }

  void monitorEmPortaInexistenteParaComErro() {
    CriarJanela();
    // Index 1 is COM2, mapped to the path that does not exist, so the first tick fails to open it.
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    Monitorar(50);
    QTRY_VERIFY_WITH_TIMEOUT(!FRespondedor->Vistos.isEmpty(), 5000);
    const TDialogoVisto visto = FRespondedor->Vistos.first();
    QCOMPARE(visto.Texto,
             QStringLiteral("Ocorreu o seguinte erro: \r\n") + ErroDeArquivoFaltando());
    QCOMPARE(visto.Icone, QMessageBox::Critical);
    QCOMPARE(visto.Botoes, QStringList{"OK"});
    // The error stops the timer but leaves the box ticked, so the tick alone does not tell whether
    // monitoring is running.
    QVERIFY(!Timer()->isActive());
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
    // Four intervals of 50 ms, enough for a timer still running to bring up a second dialog.
    QTest::qWait(200);
    QCOMPARE(FRespondedor->Vistos.size(), 1); // halted: no further ticks

    // Back to a port that works: unchecking and checking resumes.
    FJanela->cbxPortaComunicacao->setCurrentIndex(0);
    // Two clicks, because the box is still ticked after the error: the first unticks it, the
    // second ticks it and starts the timer again.
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
  }

  void envioFalhoComMonitoracaoReligaOTimer() {
    CriarJanela();
    // With ten minutes between ticks, the one dialog expected below can come only from the send.
    Monitorar(IntervaloSemTique);
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    QVERIFY(Timer()->isActive());
  }

  void sobrepesoEmPortaInexistenteMantemALeitura() {
    CriarJanela();
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    QTest::mouseClick(FJanela->btnSimularSobrepeso, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    const TDialogoVisto visto = FRespondedor->Vistos.first();
    // Unlike an error met while monitoring, one met by a button shows the bare message with no
    // introductory line.
    QCOMPARE(visto.Texto, ErroDeArquivoFaltando());
    QCOMPARE(visto.Titulo, QApplication::applicationDisplayName());
    QCOMPARE(visto.Icone, QMessageBox::Critical);
    QCOMPARE(visto.Botoes, QStringList{"OK"});
    // A failed send must not change the reading: 1,000 stays instead of SSSSS.
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
  }

  void guardasDePortaVazia() {
    CriarJanela();
    // Index -1 leaves the combo box with no selection and an empty text, a state the list itself
    // does not offer.
    FJanela->cbxPortaComunicacao->setCurrentIndex(-1);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    QCOMPARE(FRespondedor->Vistos.last().Texto,
             QStringLiteral("Antes de ativar a monitoração informe a porta de comunicação."));
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
    QVERIFY(!Timer()->isActive());

    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    // The responder's list keeps growing, so the test waits for a count of two before it reads the
    // last entry.
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 2, 5000);
    QCOMPARE(FRespondedor->Vistos.last().Texto,
             QStringLiteral("Porta de comunicação não informada. abortando..."));
  }

  void fecharGravaAPortaEALibera() {
    CriarJanela("; ours\n[CONFIG]\nPortaComunicacao=COM1\n");
    FJanela->cbxPortaComunicacao->setCurrentIndex(0);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    FHost->Descartar();
    QVERIFY(PortaOcupada(FHost->CaminhoDoDispositivo()));
    // Index 4 is COM5. It is selected but never used for sending, yet it is the choice the file
    // must hold after the close.
    FJanela->cbxPortaComunicacao->setCurrentIndex(4);
    FJanela->close();
    // Compared as a whole, so the comment line, the order of the sections and the port mappings
    // must all come through the save.
    QCOMPARE(LerArquivo(FIni), "; ours\n[CONFIG]\nPortaComunicacao=COM5\n[PORTAS]\nCOM1=" +
                                   FHost->CaminhoDoDispositivo() + "\nCOM2=" + Faltando().toStdString() + "\n");
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
  }

  void fecharComGravacaoFalhaAindaLibera() {
    CriarJanela();
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    FHost->Descartar();
    // The settings file turns into a folder: no save can succeed.
    const std::string antes = LerArquivo(FIni);
    QVERIFY(QFile::rename(FIni, FIni + ".bak"));
    QVERIFY(QDir().mkdir(FIni));
    FJanela->close();
    // Read without waiting: the error box is modal, so close() comes back only after the responder
    // has dismissed it.
    QCOMPARE(FRespondedor->Vistos.size(), 1);
    QVERIFY(FRespondedor->Vistos.first().Texto.contains(FIni));
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
    QVERIFY(!FJanela->isVisible());
    // The folder has to go, since Encerrar removes the path as a file and the next test writes its
    // settings there.
    QDir(FIni).removeRecursively();
    QCOMPARE(LerArquivo(FIni + ".bak"), antes);
  }

  void cliquesDepoisDeFecharNaoUsamAPortaLiberada() {
    CriarJanela();
    // A 10 ms timer makes it likely that ticks are due around the close.
    Monitorar(10);
    EsperarPortaAberta();
    FJanela->close();
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
    // Clicks and ticks still on their way once the port is let go.
    QTest::mouseClick(FJanela->btnSimularSobrepeso, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 5000);
    QVERIFY(FRespondedor->Vistos.first().Texto.contains(QStringLiteral("liberada")));
    QCOMPARE(FJanela->edtPesoAtual->text(), QStringLiteral("1,000"));
    // The box was ticked when the window closed, so two clicks untick it and tick it again, which
    // tries to restart monitoring on the released port.
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    // The re-ticking and the send together may add just one dialog to the first.
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 2, 5000);
    VerificarSemResposta();
    QVERIFY(!PortaOcupada(FHost->CaminhoDoDispositivo()));
  }

  // A request that came while the box was unticked waits in the line; the
  // first tick after ticking again answers it, once.
  void pedidoQueEsperouComAMonitoracaoDesligada() {
    CriarJanela();
    Monitorar(20);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QVERIFY(!Timer()->isActive());

    FHost->Escrever("\x05");
    VerificarSemResposta();
    // The request must be sitting unread on the device's side before monitoring resumes; otherwise
    // the answer below could be to a byte that arrived late.
    QTRY_COMPARE_WITH_TIMEOUT(FHost->BytesNaoLidosPeloDispositivo(), 1, 10000);
    QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton);
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
    // One waiting request earns one answer, and the zero below shows that the byte was consumed.
    VerificarSemResposta();
    QCOMPARE(FHost->BytesNaoLidosPeloDispositivo(), 0);
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  // Two live lines: once the user picks the other port, requests are heard
  // and answered there, and the first line hears nothing more.
  void trocaDePortaEntreDoisParesVivos() {
    TParComEventos outro;
    // Writes its own file instead of calling CriarJanela, because COM2 must lead to a second live
    // pair here and not to a missing path.
    GravarArquivo(FIni, "[PORTAS]\nCOM1=" + FHost->CaminhoDoDispositivo() + "\nCOM2=" + outro.CaminhoDoDispositivo() + "\n");
    FJanela = std::make_unique<TfrmPrincipal>(FIni.toStdString());
    FJanela->show();
    Monitorar(20);
    EsperarPortaAberta();
    FHost->Escrever("\x05");
    QCOMPARE(Hex(FHost->LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));

    // Only the selection changes; the box stays ticked and a later tick has to move to the other
    // device by itself.
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(outro.LinhaConfigurada(), 10000);
    outro.Escrever("\x05");
    QCOMPARE(Hex(outro.LerAte(7, 5000ms)), std::string("02 30 31 30 30 30 03"));
    QTest::mouseClick(FJanela->btnSimularPesoInstavel, Qt::LeftButton);
    QCOMPARE(Hex(outro.LerAte(7, 5000ms)), Hex(Quadro("IIIII")));
    // The first line, let go, is back as the tool found it (here cooked,
    // echoing): whatever it shows, no frame comes on it.
    FHost->Escrever("\x05");
    // Looks only for the byte 02 that opens each frame, as the request itself may come back as an
    // echo.
    QVERIFY(FHost->LerAte(64, 400ms).find('\x02') == std::string::npos);
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  // The reading in the disabled box is read from a distance: its text stands
  // out from the box as desktop themes make disabled text do, not faintly.
  void leituraDesabilitadaSeLeDeLonge() {
    CriarJanela();
    QVERIFY(!FJanela->edtPesoAtual->isEnabled());
    // Inside the frame, where the text and the box's own background are.
    const QImage imagem = FJanela->edtPesoAtual->grab().toImage().copy(3, 3, 135, 15);
    // The crop takes 3 pixels off each side of the 141 by 21 box, so the frame's dark lines cannot
    // pass for the strokes of the text.
    const double contraste = ContrasteDoTexto(imagem);
    QVERIFY2(contraste >= 4.0, qPrintable(QString::number(contraste)));
    QVERIFY2(contraste <= 7.0, qPrintable(QString::number(contraste))); // still looks disabled
  }

  // The scale in the background picture shows no weight of its own beside
  // the box that holds the real one: where its digits would stand, nothing
  // is lit.
  void mostradorDoFundoSemNumero() {
    const QImage fundo(QStringLiteral(":/recursos/fundo.png"));
    // Without this check a picture that failed to load would have no green pixels and the test
    // would pass.
    QVERIFY(!fundo.isNull());
    int acesos = 0;
    for (int y = 28; y < 62; ++y)
      for (int x = 580; x < 676; ++x) {
        const QColor cor = fundo.pixelColor(x, y);
        // Lit means clearly green: (60, 200, 60) counts, while white does not, since its green
        // does not exceed its red.
        if (cor.green() > 120 && cor.green() > cor.red() + 40)
          ++acesos;
      }
    QCOMPARE(acesos, 0);
  }
};

// Creates the QApplication the widgets need and runs the slots. As the Q_OBJECT class is declared
// in a .cpp, its moc output has to be included after it.
QTEST_MAIN(TestesJanela)
#include "TestesJanela.moc"
