// The window in immediate-reply mode, on a real pseudo-terminal: every ENQ is
// answered as it comes, with no tick to wait for.

#include "Apoio.h"
#include "JanelaEmTeste.h"

#include "Registro.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QFontMetrics>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// One byte, 05. None of the bytes in the two frames below equals it, so a price frame can never be
// taken for a request.
const std::string Enq = "\x05";
// The literal is split after "\x02" because a hex escape swallows every hex digit that follows it;
// joined, the digits of the price would become part of the escape. The frame is 8 bytes long: 02,
// six digits, 03.
const std::string QuadroDePreco = "\x02"
                                  "030000\x03"; // what some hosts write before asking
// The starting reading "1,000" in grams, padded to five digits: 02 30 31 30 30 30 03, 7 bytes.
const std::string QuadroInicial = "\x02"
                                  "01000\x03";

// A failed QVERIFY in here leaves only this function, so the calling test runs on with the failure
// recorded. The file is flushed and closed when arquivo goes out of scope, before the caller goes
// on.
void GravarArquivo(const QString& ACaminho, const std::string& AConteudo) {
  QFile arquivo(ACaminho);
  QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
  arquivo.write(AConteudo.data(), qint64(AConteudo.size()));
}

// With AVezes 0 the result is empty, which the cases that expect silence rely on.
std::string Repetir(const std::string& ATexto, int AVezes) {
  std::string tudo;
  for (int i = 0; i < AVezes; ++i)
    tudo += ATexto;
  return tudo;
}

} // namespace

// A test builds its window with CriarJanela, checks the box with Monitorar, then plays the host
// through FHost and compares whole frames as hex text.
class TestesRespostaImediata : public TJanelaEmTeste {
  Q_OBJECT

private:

  // Rewrites the whole file, so it also serves to point COM1 at another device while a window is
  // alive. COM2 leads nowhere on purpose: choosing it gives a port that fails to open.
  void GravarIni(const std::string& AConfig, const std::string& ACom1) {
    GravarArquivo(FIni, "[CONFIG]\n" + AConfig + "\n[PORTAS]\nCOM1=" + ACom1 +
                            "\nCOM2=" + Faltando().toStdString() + "\n");
  }

  // Needs FHost and FIni in place. The settings are written before the window is built, so it
  // starts in the mode asked for.
  void CriarJanela(const std::string& AConfig = "RespostaImediata=1") {
    GravarIni(AConfig, FHost->CaminhoDoDispositivo());
    FJanela = std::make_unique<TfrmPrincipal>(FIni.toStdString());
    FJanela->show();
  }

  // A click flips the box, so the same call starts or stops monitoring depending on its state.
  void ClicarMonitorar() { QTest::mouseClick(FJanela->ckbMonitorarPorta, Qt::LeftButton); }

  // Checks the box and waits until the tool holds its end, set up.
  void Monitorar() {
    // Call this only with the box unchecked: on a checked one the click would uncheck it and the
    // next check would fail.
    ClicarMonitorar();
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
    // A fresh pseudo-terminal is in cooked mode, which echoes input and holds it until a line end.
    // A request written before the line is set up could therefore be lost to the test or come back
    // as an echo.
    QTRY_VERIFY_WITH_TIMEOUT(FHost->LinhaConfigurada(), 10000);
  }

  // Reads AQuantos bytes, then makes sure nothing more comes: a reply too
  // many would show up within a tenth of a second on an idle machine, and
  // within the wait below on a loaded one.
  std::string LerExatamente(std::size_t AQuantos) {
    std::string lidos = FHost->LerAte(AQuantos, std::chrono::milliseconds(10000));
    // A surplus byte is appended rather than dropped, so the caller's comparison fails on it. When
    // no reply is expected, this second read is the whole check.
    lidos += FHost->LerAte(1, std::chrono::milliseconds(300));
    return lidos;
  }

private slots:
  void init() { Preparar(); }
  void cleanup() { Encerrar(); }

  void cadaEnqRecebeUmQuadro_data() {
    QTest::addColumn<QByteArray>("pedido");
    QTest::addColumn<int>("quadros");
    QTest::newRow("enq") << QByteArray("\x05") << 1;
    QTest::newRow("dois enq juntos") << QByteArray("\x05\x05") << 2;
    // The 8 bytes of the price frame are passed over and the ninth, the ENQ, earns the single
    // reply.
    QTest::newRow("quadro de preco e enq") << QByteArray::fromStdString(QuadroDePreco + Enq) << 1;
    QTest::newRow("enq e fim de linha") << QByteArray("\x05\r") << 1;
    QTest::newRow("so quadro de preco") << QByteArray::fromStdString(QuadroDePreco) << 0;
    QTest::newRow("outro byte") << QByteArray("\x06") << 0;
  }

  void cadaEnqRecebeUmQuadro() {
    QFETCH(QByteArray, pedido);
    QFETCH(int, quadros);
    CriarJanela();
    Monitorar();
    QVERIFY(FHost->Escrever(pedido.toStdString()));
    const std::string esperado = Repetir(QuadroInicial, quadros);
    QCOMPARE(Hex(LerExatamente(esperado.size())), Hex(esperado));
    // The bytes that got no answer did not stop the next request.
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
    // With the tick stopped, the replies above can only have come from the arrival of the bytes.
    QVERIFY(!Timer()->isActive());
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  void quadroDePrecoEEnqEmDuasEscritas() {
    CriarJanela();
    Monitorar();
    // The two writes may be read apart or as one chunk; either way exactly one frame is due.
    QVERIFY(FHost->Escrever(QuadroDePreco));
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
  }

  void cemPedidosSeguidosTodosRespondidos() {
    CriarJanela();
    Monitorar();
    // One byte a write, without waiting for any reply.
    for (int i = 0; i < 100; ++i)
      QVERIFY(FHost->Escrever(Enq));
    // 100 frames of 7 bytes make 700. Fewer would mean requests merged or lost, and a byte more an
    // answer nobody asked for.
    const std::string esperado = Repetir(QuadroInicial, 100);
    QCOMPARE(Hex(LerExatamente(esperado.size())), Hex(esperado));
  }

  void leituraDoMomentoDeCadaPedido() {
    CriarJanela();
    Monitorar();
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));

    // A simulation sends at once on the open port, and the next request
    // gets the code.
    QTest::mouseClick(FJanela->btnSimularSobrepeso, Qt::LeftButton);
    const std::string sobrepeso = Quadro("SSSSS");
    // The click's own frame is read before the ENQ is written; the two frames are identical and
    // could not be told apart otherwise.
    QCOMPARE(Hex(LerExatamente(sobrepeso.size())), Hex(sobrepeso));
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(sobrepeso.size())), Hex(sobrepeso));

    QTest::mouseClick(FJanela->btnPesoGerar, Qt::LeftButton);
    const QString gerado = FJanela->edtPesoAtual->text();
    QString gramas = gerado;
    gramas.remove(QLatin1Char(','));
    // A reading of "7,318" loses its comma to give "7318" and is padded on the left to "07318".
    const std::string esperado = Quadro(gramas.rightJustified(5, QLatin1Char('0')).toStdString());
    QVERIFY(FHost->Escrever(Enq + Enq));
    // Generating a weight sends nothing by itself: a frame sent by the click would turn up here as
    // a surplus after the two replies.
    QCOMPARE(Hex(LerExatamente(2 * esperado.size())), Hex(esperado + esperado));
    QVERIFY(FRespondedor->Vistos.isEmpty());
  }

  void desmarcarParaDeResponderEMarcarRetoma() {
    CriarJanela();
    Monitorar();
    ClicarMonitorar();
    QVERIFY(!FJanela->ckbMonitorarPorta->isChecked());
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(FHost->LerAte(1, std::chrono::milliseconds(300))), std::string());
    // The request waited in the port, which stayed open, and is answered.
    ClicarMonitorar();
    // No new ENQ was written, so this frame answers the one sent while the box was unchecked.
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
  }

  void hostQueSomeParaUmaVezComODialogo() {
    CriarJanela();
    Monitorar();
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
    FHost->FecharHost();
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 10000);
    const TDialogoVisto visto = FRespondedor->Vistos.first();
    // Only the start is compared, since what follows the code is the system's own wording, which
    // varies with the language. Code 5 is EIO, the hang-up as the tool's end sees it.
    QVERIFY2(visto.Texto.startsWith(QStringLiteral("Ocorreu o seguinte erro: \r\n"
                                                   "Communication error 5: ")),
             qPrintable(visto.Texto));
    QCOMPARE(visto.Icone, QMessageBox::Critical);
    QCOMPARE(visto.Botoes, QStringList{"OK"});
    // The halt leaves the box checked, which is why resuming below takes two clicks, one to
    // uncheck and one to check.
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());
    QVERIFY(!Timer()->isActive());
    // Halted: the dead port raises nothing more.
    QTest::qWait(500);
    QCOMPARE(FRespondedor->Vistos.size(), 1);

    // A host back on another device; unchecking and checking resumes there.
    FHost = std::make_unique<TParComEventos>();
    // Must come before the clicks: the window is still the same one, and it finds the new device
    // only through the rewritten COM1 entry.
    GravarIni("RespostaImediata=1", FHost->CaminhoDoDispositivo());
    ClicarMonitorar();
    Monitorar();
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
    QCOMPARE(FRespondedor->Vistos.size(), 1);
  }

  void portaInexistenteParaComODialogo() {
    CriarJanela();
    // Index 1 is COM2, whose path does not exist, hence code 2 (ENOENT) below.
    FJanela->cbxPortaComunicacao->setCurrentIndex(1);
    ClicarMonitorar();
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), 1, 10000);
    QVERIFY2(FRespondedor->Vistos.first().Texto.startsWith(
                 QStringLiteral("Ocorreu o seguinte erro: \r\nCommunication error 2: ")),
             qPrintable(FRespondedor->Vistos.first().Texto));
    QTest::qWait(300);
    QCOMPARE(FRespondedor->Vistos.size(), 1);

    // A button's send on a port that works brings monitoring back, as in
    // the tick's mode.
    FJanela->cbxPortaComunicacao->setCurrentIndex(0);
    QTest::mouseClick(FJanela->btnPesoEnviar, Qt::LeftButton);
    // First the frame the button sends; the ENQ that follows is then answered without the box
    // being touched.
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
    QVERIFY(FHost->Escrever(Enq));
    QCOMPARE(Hex(LerExatamente(QuadroInicial.size())), Hex(QuadroInicial));
  }

  void registroDizOQueVeioEOQueFoi() {
    QStringList linhas;
    const int seguidor = Balanca::TRegistroDeTrafego::Instancia().Seguir(
        [&linhas](const std::string& ALinha) { linhas << QString::fromStdString(ALinha).trimmed(); });
    CriarJanela();
    Monitorar();
    const auto contem = [&linhas](const QString& ATrecho) {
      return !linhas.filter(ATrecho).isEmpty();
    };
    const struct {
      std::string pedido;
      const char* recebido;
      int quadros;
    } casos[] = {
        {QuadroDePreco + Enq,
         "recebido 02 30 33 30 30 30 30 03 05 | pedido de peso; ignorado: 8 bytes que não são ENQ",
         1},
        {"\x05\x05", "recebido 05 05 | 2 pedidos de peso", 2},
        {"\x06", "recebido 06 | ignorado: não é um pedido de peso (ENQ)", 0},
    };
    for (const auto& caso : casos) {
      // Each case counts only its own lines, so what opening the port or an earlier case logged is
      // dropped.
      linhas.clear();
      QVERIFY(FHost->Escrever(caso.pedido));
      QCOMPARE(Hex(LerExatamente(QuadroInicial.size() * std::size_t(caso.quadros))),
               Hex(Repetir(QuadroInicial, caso.quadros)));
      // The log line is waited for because reading the reply does not prove that the line has been
      // recorded yet.
      QTRY_VERIFY2_WITH_TIMEOUT(contem(QString::fromUtf8(caso.recebido)),
                                qPrintable(linhas.join('\n')), 10000);
      // One sent line per reply: two for the double ENQ, none for the 06.
      QCOMPARE(linhas
                   .filter(QStringLiteral("enviado 02 30 31 30 30 30 03 | peso 1,000 kg | "
                                          "causa: pedido de peso"))
                   .size(),
               caso.quadros);
    }
    Balanca::TRegistroDeTrafego::Instancia().DeixarDeSeguir(seguidor);
  }

  // The JSON log names who acted: a button of the window is "janela".
  void botaoDaJanelaTemOrigemJanela() {
    QStringList objetos;
    const int seguidor = Balanca::TRegistroDeTrafego::Instancia().Seguir(
        [&objetos](const std::string& ALinha) { objetos << QString::fromStdString(ALinha).trimmed(); },
        true);
    CriarJanela();
    Monitorar();
    QTest::mouseClick(FJanela->btnSimularSobrepeso, Qt::LeftButton);
    // No split is needed in this literal, since S is not a hex digit and ends the escape.
    QCOMPARE(Hex(LerExatamente(7)), Hex(std::string("\x02SSSSS\x03")));
    Balanca::TRegistroDeTrafego::Instancia().DeixarDeSeguir(seguidor);
    const QStringList enviados = objetos.filter(QStringLiteral("\"significado\":\"sobrepeso\""));
    // Also guards the first() below, which must not be called on an empty list: a failed
    // comparison leaves the test here.
    QCOMPARE(enviados.size(), 1);
    QVERIFY2(enviados.first().contains(QStringLiteral(",\"origem\":\"janela\",")),
             qPrintable(enviados.first()));
  }

  void dicaDizOModo_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("palavra");
    QTest::newRow("imediata") << "RespostaImediata=1"
                              << "assim que chega, na ordem";
    // No entry at all and an explicit 0 must both describe the tick's mode, so immediate replies
    // are off by default.
    QTest::newRow("padrao") << ""
                            << "500 ms";
    QTest::newRow("desligada") << "RespostaImediata=0"
                               << "500 ms";
  }

  void dicaDizOModo() {
    QFETCH(QString, config);
    QFETCH(QString, palavra);
    CriarJanela(config.toStdString());
    QVERIFY2(FJanela->ckbMonitorarPorta->toolTip().contains(palavra),
             qPrintable(FJanela->ckbMonitorarPorta->toolTip()));
    // Shown beside the box, every line of it fits in what is left of the
    // window to the box's right.
    const QFontMetrics medidas(QToolTip::font());
    // The box's left edge in window coordinates, taken from the width: at x 200 in a window 600
    // wide, a line must stay under 400 px.
    const int largura = FJanela->width() - FJanela->ckbMonitorarPorta->mapTo(FJanela.get(), QPoint()).x();
    for (const QString& linha : FJanela->ckbMonitorarPorta->toolTip().split(QLatin1Char('\n')))
      QVERIFY2(medidas.horizontalAdvance(linha) < largura,
               qPrintable(QStringLiteral("%1 px of %2: ").arg(medidas.horizontalAdvance(linha)).arg(largura) + linha));
    QCOMPARE(FJanela->windowTitle(), QStringLiteral("Tarvessa (Filizola / Toledo)"));
  }

  void semAOpcaoDoisEnqJuntosNaoTemResposta() {
    CriarJanela("RespostaImediata=0");
    // At 50 ms a tick, the 400 ms of listening below span about eight ticks, enough for a reply to
    // show if one were due.
    Timer()->setInterval(50);
    Monitorar();
    QVERIFY(FHost->Escrever("\x05\x05"));
    QCOMPARE(Hex(FHost->LerAte(1, std::chrono::milliseconds(400))), std::string());
    // The silence is not that of a halted monitor: the tick still runs, and the pair was passed
    // over because it is not a lone ENQ.
    QVERIFY(Timer()->isActive());
  }
};

// Runs init and cleanup around each slot and each data row, so no row inherits a window or a host
// from the one before.
QTEST_MAIN(TestesRespostaImediata)
#include "TestesRespostaImediata.moc"
