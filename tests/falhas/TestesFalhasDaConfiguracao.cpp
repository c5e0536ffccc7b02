// Faults around the settings file, with the real window and real files: what
// the window does when its settings cannot be saved, and a program kept in a
// folder whose path has spaces and accented letters. Every reason a save can
// fail for, and damaged settings, are checked on the settings library itself
// (tests/settings).

#include "Apoio.h"
#include "ArquivosDeTeste.h"

#include "Ini.h"
#include "uPrincipal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <memory>


namespace {

// Names in a folder, sorted: a failed save must leave nothing behind.
QStringList NomesNaPasta(const QString& APasta) {
  return QDir(APasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                                QDir::Name);
}

} // namespace

class TestesFalhasDaConfiguracao : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FPasta;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;

  QString Caminho(const QString& ANome) const { return FPasta->filePath(ANome); }

private slots:
  void init() {
    FPasta = std::make_unique<QTemporaryDir>();
    QVERIFY(FPasta->isValid());
    FRespondedor = std::make_unique<TRespondedor>();
  }

  void cleanup() {
    FJanela.reset();
    FRespondedor.reset();
    FPasta.reset();
  }

  // The error box with the system's reason, the window closes anyway, and the
  // old settings stay as they were.
  void configuracaoQueNaoPodeSerGravada() {
    const std::string antigo = "; kept as it is\n[CONFIG]\nPortaComunicacao=COM3\n";
    const QString pasta = Caminho(QStringLiteral("pasta"));
    QVERIFY(QDir().mkdir(pasta));
    const QString ini = pasta + QStringLiteral("/balanca-virtual.INI");
    QVERIFY(QDir().mkdir(ini)); // a folder where the file should be
    const QString guardado = ini + QStringLiteral("/dentro");
    QVERIFY(GravarBytes(guardado, antigo));
    const QStringList nomesAntes = NomesNaPasta(pasta);

    FJanela = std::make_unique<TfrmPrincipal>(ini.toStdString());
    FJanela->show();
    FJanela->cbxPortaComunicacao->setCurrentIndex(6);
    FJanela->close();

    QCOMPARE(FRespondedor->Vistos.size(), 1);
    // The system's words for the reason, in the user's language, and the full
    // stop the default error box adds.
    const QString esperado = QStringLiteral("Não foi possível gravar o arquivo de configuração \"") +
                             ini + QStringLiteral("\": ") +
                             QString::fromStdString(std::generic_category().message(EISDIR)) +
                             QLatin1Char('.');
    QCOMPARE(FRespondedor->Vistos.first().Texto, esperado);
    QVERIFY(!FJanela->isVisible());
    QCOMPARE(LerBytes(guardado), antigo);
    QCOMPARE(NomesNaPasta(pasta), nomesAntes);
    QCOMPARE(NomesNaPasta(ini), QStringList{QStringLiteral("dentro")});
  }

  void programaEmCaminhoComEspacosEAcentos() {
    const QString pasta = Caminho(QStringLiteral("Balança de Teste/versão 1.0 (nova)"));
    QVERIFY(QDir().mkpath(pasta));
    const std::string executavel = (pasta + QStringLiteral("/balança virtual")).toStdString();
    const std::string ini = Balanca::ArquivoIni(executavel);
    QCOMPARE(ini, executavel + ".INI");

    QVERIFY(GravarBytes(QString::fromStdString(ini), "[CONFIG]\nPortaComunicacao=COM4\n"));
    QCOMPARE(Balanca::LerIni(ini, Balanca::SecaoConfig, Balanca::ChavePortaComunicacao),
             std::string("COM4"));
    FJanela = std::make_unique<TfrmPrincipal>(ini);
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), QStringLiteral("COM4"));
    FJanela->cbxPortaComunicacao->setCurrentIndex(6);
    FJanela->close();
    QVERIFY(FRespondedor->Vistos.isEmpty());
    QCOMPARE(LerBytes(QString::fromStdString(ini)), std::string("[CONFIG]\nPortaComunicacao=COM7\n"));
  }

  void executavelEmCaminhoComEspacosEAcentos() {
    // This very program, copied there, finds and writes the file beside it.
    const QString pasta = Caminho(QStringLiteral("Balança de Teste/versão 1.0 (nova)"));
    QVERIFY(QDir().mkpath(pasta));
    const QString copia = pasta + QStringLiteral("/balança virtual");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copia));
    QProcess processo;
    processo.start(copia, {QStringLiteral("--gravar-ini-ao-lado")});
    QVERIFY(processo.waitForFinished(60000));
    QCOMPARE(processo.exitCode(), 0);
    QCOMPARE(processo.readAllStandardOutput().toStdString(), (copia + QStringLiteral(".INI")).toStdString());
    QCOMPARE(LerBytes(copia + QStringLiteral(".INI")),
             std::string("[CONFIG]\nPortaComunicacao=COM9\n"));
  }
};

// Run from the copy above: saves beside the running executable and prints
// where, so that the parent can look.
static int GravarIniAoLado() {
  const std::string ini = Balanca::ArquivoIni();
  if (ini.empty())
    return 2;
  Balanca::GravarIni(ini, Balanca::SecaoConfig, Balanca::ChavePortaComunicacao, "COM9");
  if (Balanca::LerIni(ini, Balanca::SecaoConfig, Balanca::ChavePortaComunicacao) != "COM9")
    return 3;
  return std::fwrite(ini.data(), 1, ini.size(), stdout) == ini.size() ? 0 : 4;
}

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--gravar-ini-ao-lado") == 0)
    return GravarIniAoLado();
  QApplication aplicacao(argc, argv);
  TestesFalhasDaConfiguracao testes;
  return QTest::qExec(&testes, argc, argv);
}

#include "TestesFalhasDaConfiguracao.moc"
