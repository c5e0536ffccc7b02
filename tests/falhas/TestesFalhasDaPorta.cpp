// Faults on the serial side, each with the real window and a real
// pseudo-terminal: a host that vanishes, a port someone else holds, a host
// that floods the line, and a send that cannot complete. Port entries that
// lead to things that are no serial device are refused by the serial layer
// itself (tests/serial).

#include "Apoio.h"
#include "ArquivosDeTeste.h"
#include "Medidas.h"

#include "BlockSerial.h"
#include "Espera.h"
#include "Protocolo.h"
#include "uPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string QuadroUmQuilo = "02 30 31 30 30 30 03"; // the initial reading, "1,000"
constexpr int PrazoGeneroso = 10000;
constexpr int LimiteDaEnxurrada = 120000;

QString Texto(const std::string& ATexto) { return QString::fromStdString(ATexto); }

// The serial layer's message: the code, the system's own words for it (in
// the user's language) and the device.
QString ErroSerial(int ACodigo, const std::string& ACaminho) {
  return QStringLiteral("Communication error %1: %2 (%3)")
      .arg(ACodigo)
      .arg(Texto(std::generic_category().message(ACodigo)), Texto(ACaminho));
}

QString NoMonitor(const QString& AMensagem) {
  return QStringLiteral("Ocorreu o seguinte erro: \r\n") + AMensagem;
}

// Another process that takes the port with our serial layer and, once it
// holds it, answers one request with its own frame.
class TOutroProcesso {
public:
  TOutroProcesso(const std::string& ACaminho, const std::string& AResposta) {
    int canal[2];
    if (::pipe(canal) != 0)
      return;
    FPid = ::fork();
    if (FPid == 0) {
      ::close(canal[0]);
      Segurar(ACaminho, AResposta, canal[1]);
    }
    ::close(canal[1]);
    FCanal = canal[0];
  }

  ~TOutroProcesso() {
    if (FCanal >= 0)
      ::close(FCanal);
    if (FPid > 0 && !FTerminou) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }

  // Whether the child says it holds the port.
  bool Segura() {
    pollfd espera{FCanal, POLLIN, 0};
    char sinal = 0;
    return ::poll(&espera, 1, PrazoGeneroso) > 0 && ::read(FCanal, &sinal, 1) == 1 && sinal == 'S';
  }

  // The child's exit status once it ends; -1 when it did not end in time.
  int Terminar() {
    for (int i = 0; i < PrazoGeneroso / 10; ++i) {
      int situacao = 0;
      if (::waitpid(FPid, &situacao, WNOHANG) == FPid) {
        FTerminou = true;
        return WIFEXITED(situacao) ? WEXITSTATUS(situacao) : -1;
      }
      QTest::qWait(10);
    }
    return -1;
  }

private:
  [[noreturn]] static void Segurar(const std::string& ACaminho, const std::string& AResposta,
                                   int ACanal) {
    try {
      Balanca::TBlockSerial porta;
      porta.SetRaiseExcept(true);
      porta.Connect(ACaminho);
      porta.Config(9600, 8, 'N', 0, false, false);
      porta.SetDeadlockTimeout(1000);
      if (::write(ACanal, "S", 1) != 1)
        ::_exit(2);
      const std::string pedido = porta.RecvPacket(PrazoGeneroso);
      if (!Balanca::EhPedidoDePeso(pedido))
        ::_exit(3);
      porta.SendString(Balanca::MontarQuadro(AResposta));
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }

  pid_t FPid = -1;
  int FCanal = -1;
  bool FTerminou = false;
};

} // namespace

class TestesFalhasDaPorta : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FPasta;
  QString FIni;
  std::unique_ptr<TParComEventos> FHost;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;

  // COM1 leads to APorta; the mapping is read afresh at every opening.
  void MapearCom1(const std::string& APorta) {
    QFile arquivo(FIni);
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string texto = "[PORTAS]\nCOM1=" + APorta + "\n";
    arquivo.write(texto.data(), qint64(texto.size()));
  }

  std::unique_ptr<TfrmPrincipal> NovaJanela() {
    auto janela = std::make_unique<TfrmPrincipal>(FIni.toStdString());
    janela->show();
    return janela;
  }

  QTimer* Timer(TfrmPrincipal& AJanela) const {
    return AJanela.findChild<QTimer*>(QStringLiteral("FTimer"));
  }

  void Clicar(QAbstractButton* ABotao) { QTest::mouseClick(ABotao, Qt::LeftButton); }

  void Monitorar(TfrmPrincipal& AJanela, int AIntervalo) {
    Timer(AJanela)->setInterval(AIntervalo);
    Clicar(AJanela.ckbMonitorarPorta);
    QVERIFY(AJanela.ckbMonitorarPorta->isChecked());
  }

  void EsperarPortaAberta(TParComEventos& AHost) {
    QTRY_VERIFY_WITH_TIMEOUT(AHost.LinhaConfigurada(), PrazoGeneroso);
  }

  // One request, one whole reply.
  std::string Pedir(TParComEventos& AHost) {
    if (!AHost.Escrever("\x05"))
      return "(the host could not write)";
    return Hex(AHost.LerAte(7, std::chrono::milliseconds(PrazoGeneroso)));
  }

  void EsperarDialogos(int AQuantos) {
    QTRY_COMPARE_WITH_TIMEOUT(FRespondedor->Vistos.size(), AQuantos, PrazoGeneroso);
  }

private slots:
  void init() {
    FPasta = std::make_unique<QTemporaryDir>();
    QVERIFY(FPasta->isValid());
    FIni = FPasta->filePath(QStringLiteral("balanca-virtual.INI"));
    FHost = std::make_unique<TParComEventos>();
    FRespondedor = std::make_unique<TRespondedor>();
    MapearCom1(FHost->CaminhoDoDispositivo());
  }

  void cleanup() {
    FJanela.reset();
    FRespondedor.reset();
    FHost.reset();
    FPasta.reset();
  }

  void hostQueSomeParaOMonitorSemGirar() {
    FJanela = NovaJanela();
    Monitorar(*FJanela, 20);
    EsperarPortaAberta(*FHost);
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);

    const std::string caminhoAntigo = FHost->CaminhoDoDispositivo();
    FHost->FecharHost();
    EsperarDialogos(1);
    QCOMPARE(FRespondedor->Vistos.first().Texto,
             NoMonitor(ErroSerial(EIO, caminhoAntigo)));
    QVERIFY(!Timer(*FJanela)->isActive());
    QVERIFY(FJanela->ckbMonitorarPorta->isChecked());

    // Halted: a second of idle window costs almost no CPU and shows nothing.
    QElapsedTimer relogio;
    relogio.start();
    const double cpuAntes = TempoDeCpu();
    QTest::qWait(1000);
    const double cpuGasto = TempoDeCpu() - cpuAntes;
    const double parede = static_cast<double>(relogio.elapsed()) / 1000.0;
    QVERIFY2(cpuGasto < 0.3 * parede, qPrintable(QStringLiteral("CPU %1 s in %2 s")
                                                      .arg(cpuGasto)
                                                      .arg(parede)));
    QCOMPARE(FRespondedor->Vistos.size(), 1);

    // A device comes back (another pair, found through the port entry):
    // unchecking and checking the box resumes answering.
    TParComEventos devolta;
    MapearCom1(devolta.CaminhoDoDispositivo());
    Clicar(FJanela->ckbMonitorarPorta);
    Clicar(FJanela->ckbMonitorarPorta);
    EsperarPortaAberta(devolta);
    QCOMPARE(Pedir(devolta), QuadroUmQuilo);
    QCOMPARE(Pedir(devolta), QuadroUmQuilo);
    QCOMPARE(FRespondedor->Vistos.size(), 1);
    QVERIFY(Timer(*FJanela)->isActive());
  }

  void portaSeguraPorOutroProcesso() {
    TOutroProcesso outro(FHost->CaminhoDoDispositivo(), "12345");
    QVERIFY(outro.Segura());
    FJanela = NovaJanela();
    Clicar(FJanela->btnPesoEnviar);
    EsperarDialogos(1);
    QCOMPARE(FRespondedor->Vistos.first().Texto,
             ErroSerial(EBUSY, FHost->CaminhoDoDispositivo()));
    QCOMPARE(FHost->LerAte(1, 300ms), std::string()); // nothing of ours reached the host

    Monitorar(*FJanela, 20);
    EsperarDialogos(2);
    QCOMPARE(FRespondedor->Vistos.last().Texto,
             NoMonitor(ErroSerial(EBUSY, FHost->CaminhoDoDispositivo())));

    // The holder was not disturbed: it still answers, with its own frame.
    QCOMPARE(Pedir(*FHost), Hex(Quadro("12345")));
    QCOMPARE(outro.Terminar(), 0);
  }

  void portaSeguraPorOutraJanela() {
    FJanela = NovaJanela();
    Clicar(FJanela->btnPesoEnviar);
    QCOMPARE(Hex(FHost->LerAte(7, std::chrono::milliseconds(PrazoGeneroso))), QuadroUmQuilo);

    auto segunda = NovaJanela();
    Clicar(segunda->btnSimularSobrepeso);
    EsperarDialogos(1);
    QCOMPARE(FRespondedor->Vistos.first().Texto,
             ErroSerial(EBUSY, FHost->CaminhoDoDispositivo()));
    QCOMPARE(segunda->edtPesoAtual->text(), QStringLiteral("1,000"));
    Monitorar(*segunda, 20);
    EsperarDialogos(2);
    QVERIFY(!Timer(*segunda)->isActive());
    QCOMPARE(FHost->LerAte(1, 300ms), std::string());

    Monitorar(*FJanela, 20);
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);
    QCOMPARE(FRespondedor->Vistos.size(), 2);
  }

  void enxurradaDeLixoENqs() {
    FJanela = NovaJanela();
    Monitorar(*FJanela, 1);
    EsperarPortaAberta(*FHost);
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);

    // A host that never pauses, on threads of its own: one writes, one reads
    // whatever comes back. No lone ENQ is in the garbage, so nothing of it
    // asks for a reply.
    constexpr std::size_t TamanhoDoLixo = 1024 * 1024;
    const std::string lixo = BytesAleatoriosSemEnq(TamanhoDoLixo);
    QTest::qWait(200);
    const long memoriaAntes = MemoriaResidenteKiB();
    std::atomic<bool> escritaTerminada{false};
    std::atomic<bool> escritaFalhou{false};
    std::atomic<std::size_t> enqsEscritos{0};
    std::atomic<bool> pararLeitura{false};
    std::string respostas;
    const int mestre = FHost->Mestre();

    std::thread escritor([&] {
      escritaFalhou = !EscreverSemPausa(mestre, lixo);
      // Runs of 2 to 64 ENQ bytes, one write each, back to back.
      std::size_t tamanho = 2;
      while (!escritaFalhou && enqsEscritos < TamanhoDoLixo) {
        escritaFalhou = !EscreverSemPausa(mestre, std::string(tamanho, Balanca::ENQ));
        enqsEscritos += tamanho;
        tamanho = tamanho % 63 + 2;
      }
      escritaTerminada = true;
    });
    std::thread leitor([&] {
      while (!pararLeitura) {
        pollfd espera{mestre, POLLIN, 0};
        char bloco[256];
        if (::poll(&espera, 1, 10) > 0 && (espera.revents & POLLIN)) {
          const ssize_t n = ::read(mestre, bloco, sizeof bloco);
          if (n > 0)
            respostas.append(bloco, static_cast<std::size_t>(n));
        }
      }
    });

    // While the flood goes on, the window still takes its turn.
    bool vez = false;
    QTimer::singleShot(0, this, [&vez] { vez = true; });
    QTRY_VERIFY_WITH_TIMEOUT(vez, PrazoGeneroso);
    const bool respondeuDuranteAEnxurrada = !escritaTerminada;

    QTRY_VERIFY_WITH_TIMEOUT(escritaTerminada, LimiteDaEnxurrada);
    QTRY_COMPARE_WITH_TIMEOUT(FHost->BytesNaoLidosPeloDispositivo(), 0, PrazoGeneroso);
    QTest::qWait(100);
    pararLeitura = true;
    escritor.join();
    leitor.join();
    QVERIFY(!escritaFalhou);
    QVERIFY(respondeuDuranteAEnxurrada);

    // A reply only goes to a chunk that is exactly one ENQ. The driver may
    // split a run when its queue is full and leave a lone ENQ now and then;
    // each reply must then be whole. A tool that answered every ENQ, or
    // every chunk holding one, would send thousands.
    QVERIFY2(respostas.size() % 7 == 0, Hex(respostas.substr(0, 70)).c_str());
    for (std::size_t i = 0; i < respostas.size(); i += 7)
      QCOMPARE(Hex(respostas.substr(i, 7)), QuadroUmQuilo);
    QVERIFY2(respostas.size() / 7 <= 3, qPrintable(QString::number(respostas.size() / 7)));

    const long crescimento = MemoriaResidenteKiB() - memoriaAntes;
    QVERIFY2(crescimento < FolgaDeMemoriaKiB(1024),
             qPrintable(QStringLiteral("VmRSS grew by %1 KiB").arg(crescimento)));
    QVERIFY(FRespondedor->Vistos.isEmpty());
    QVERIFY(Timer(*FJanela)->isActive());
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);
    qInfo("%zu bytes of garbage and %zu ENQ bytes in runs: %zu replies, VmRSS %+ld KiB",
          lixo.size(), enqsEscritos.load(), respostas.size() / 7, crescimento);
  }

  void envioQueNaoCompleta_data() {
    QTest::addColumn<bool>("peloBotao");
    QTest::newRow("pedido do host") << false;
    QTest::newRow("botao Enviar peso") << true;
  }

  void envioQueNaoCompleta() {
    QFETCH(bool, peloBotao);
    FJanela = NovaJanela();
    Monitorar(*FJanela, 20);
    EsperarPortaAberta(*FHost);
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);

    FHost->SegurarSaida(true);
    QElapsedTimer relogio;
    relogio.start();
    if (peloBotao)
      Clicar(FJanela->btnPesoEnviar);
    else
      QVERIFY(FHost->Escrever("\x05"));
    EsperarDialogos(1);
    const qint64 decorrido = relogio.elapsed();
    const QString erro = ErroSerial(ETIMEDOUT, FHost->CaminhoDoDispositivo());
    QCOMPARE(FRespondedor->Vistos.first().Texto, peloBotao ? erro : NoMonitor(erro));
    QVERIFY2(decorrido >= 900, qPrintable(QString::number(decorrido)));

    if (peloBotao) {
      QVERIFY(Timer(*FJanela)->isActive()); // the send puts the monitor back on
    } else {
      QVERIFY(!Timer(*FJanela)->isActive()); // halted until the box is checked again
      Clicar(FJanela->ckbMonitorarPorta);
      Clicar(FJanela->ckbMonitorarPorta);
      QVERIFY(Timer(*FJanela)->isActive());
    }

    // The host reads again: the frame that could not go out was dropped, not
    // delivered late as a stray reply, and the next request is answered.
    FHost->SegurarSaida(false);
    QCOMPARE(Hex(FHost->LerAte(1, 300ms)), std::string());
    EsperarPortaAberta(*FHost);
    QCOMPARE(Pedir(*FHost), QuadroUmQuilo);
    QCOMPARE(FRespondedor->Vistos.size(), 1);
  }

private:
  static std::string BytesAleatoriosSemEnq(std::size_t ATamanho);
  static bool EscreverSemPausa(int AMestre, const std::string& ABytes);
};

std::string TestesFalhasDaPorta::BytesAleatoriosSemEnq(std::size_t ATamanho) {
  return BytesAleatorios(ATamanho, 20240607u, Balanca::ENQ);
}

// A blocking host: waits only for room in the line, as long as the whole
// flood may take.
bool TestesFalhasDaPorta::EscreverSemPausa(int AMestre, const std::string& ABytes) {
  return Balanca::EscreverTudoOuErrno(AMestre, ABytes, Balanca::PrazoDe(LimiteDaEnxurrada)) == 0;
}

QTEST_MAIN(TestesFalhasDaPorta)
#include "TestesFalhasDaPorta.moc"
