// Faults around the settings file, with the real window and real files:
// settings that cannot be saved, settings that are damaged, and a program
// kept in a folder whose path has spaces and accented letters.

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

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What closing the window adds to a file without the section while COM1 is selected.
const std::string SecaoSalva = "[CONFIG]\nPortaComunicacao=COM1\n";

// Drops each carriage return, so the saved text compares equal whether its lines end in "\r\n" or
// "\n".
std::string ComFimDeLinhaUnico(std::string ATexto) {
  std::string semCr;
  for (char c : ATexto)
    if (c != '\r')
      semCr += c;
  return semCr;
}

// Names in a folder, sorted: a failed save must leave nothing behind.
QStringList NomesNaPasta(const QString& APasta) {
  // Hidden and System entries are listed too, so a leftover with a dot name or a dangling link
  // would also show.
  return QDir(APasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                                QDir::Name);
}

} // namespace

// Each case gets its own folder, builds the window on a settings path inside it, closes the window
// to make it save, and then compares the bytes on disk and the dialogs seen.
class TestesFalhasDaConfiguracao : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<QTemporaryDir> FPasta;
  std::unique_ptr<TRespondedor> FRespondedor;
  std::unique_ptr<TfrmPrincipal> FJanela;

  QString Caminho(const QString& ANome) const { return FPasta->filePath(ANome); }

private slots:
  void init() {
    // QTemporaryDir creates the folder for its owner alone, hence the wider permissions set next.
    FPasta = std::make_unique<QTemporaryDir>();
    QVERIFY(FPasta->isValid());
    // An ordinary user must be able to reach the folders below this one.
    QVERIFY(QFile::setPermissions(FPasta->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther | QFile::ReadGroup |
                                                     QFile::ExeGroup));
    FRespondedor = std::make_unique<TRespondedor>();
  }

  void cleanup() {
    // The window goes first and the folder last, since the window's settings live in that folder.
    FJanela.reset();
    FRespondedor.reset();
    // Permissions back, so that the folder can be removed.
    for (const QString& nome : NomesNaPasta(FPasta->path()))
      ::chmod(Caminho(nome).toLocal8Bit().constData(), 0777);
    FPasta.reset();
  }

  // The second column is the errno whose system message the dialog must quote.
  void configuracaoQueNaoPodeSerGravada_data() {
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<int>("motivo");
    QTest::newRow("pasta somente leitura") << "pasta somente leitura" << EACCES;
    QTest::newRow("arquivo somente leitura") << "arquivo somente leitura" << EACCES;
    QTest::newRow("pasta no lugar do arquivo") << "pasta no lugar" << EISDIR;
    QTest::newRow("arquivo no lugar da pasta") << "arquivo no lugar da pasta" << ENOTDIR;
  }

  void configuracaoQueNaoPodeSerGravada() {
    QFETCH(QString, situacao);
    QFETCH(int, motivo);
    // The comment line and COM3 make a rewrite visible: a save that went through would change
    // these bytes.
    const std::string antigo = "; kept as it is\n[CONFIG]\nPortaComunicacao=COM3\n";
    const QString pasta = Caminho(QStringLiteral("pasta"));
    QVERIFY(QDir().mkdir(pasta));
    QString ini = pasta + QStringLiteral("/balanca-virtual.INI");
    QString guardado = ini; // what must stay as it was
    if (situacao == "pasta somente leitura") {
      QVERIFY(GravarBytes(ini, antigo));
      QCOMPARE(::chmod(ini.toLocal8Bit().constData(), 0666), 0); // only the folder refuses
      // Readable and enterable, but no file can be created or renamed inside. The save is expected
      // to fail although the file itself is writable.
      QCOMPARE(::chmod(pasta.toLocal8Bit().constData(), 0555), 0);
    } else if (situacao == "arquivo somente leitura") {
      // The reverse: the folder would allow the file to be replaced, yet a read-only file must
      // still be refused and kept.
      QCOMPARE(::chmod(pasta.toLocal8Bit().constData(), 0777), 0);
      QVERIFY(GravarBytes(ini, antigo));
      QCOMPARE(::chmod(ini.toLocal8Bit().constData(), 0444), 0);
    } else if (situacao == "pasta no lugar") {
      // A folder bears the settings file's own name. The file put inside it is what must survive.
      QVERIFY(QDir().mkdir(ini));
      guardado = ini + QStringLiteral("/dentro");
      QVERIFY(GravarBytes(guardado, antigo));
    } else {
      // The settings path runs through a regular file as if it were a folder, which the system
      // reports as ENOTDIR.
      guardado = pasta + QStringLiteral("/arquivo");
      QVERIFY(GravarBytes(guardado, antigo));
      ini = guardado + QStringLiteral("/balanca-virtual.INI");
    }
    // Taken once the situation is complete, so that a later difference can come just from the
    // window.
    const QStringList nomesAntes = NomesNaPasta(pasta);

    FJanela = std::make_unique<TfrmPrincipal>(ini.toStdString());
    FJanela->show();
    // Index 6 is COM7, unlike the COM3 on disk, so closing has a change to save.
    FJanela->cbxPortaComunicacao->setCurrentIndex(6);
    // Root passes over permission bits, and the read-only cases would then save without an error.
    // The close is therefore run as an ordinary user, and the case is skipped where that is not
    // possible.
    const bool fechou = ComoUsuarioComum([this] { FJanela->close(); });
    if (!fechou)
      QSKIP("cannot act as an ordinary user here");

    QCOMPARE(FRespondedor->Vistos.size(), 1);
    // The system's words for the reason, in the user's language, and the full
    // stop the default error box adds.
    const QString esperado = QStringLiteral("Não foi possível gravar o arquivo de configuração \"") +
                             ini + QStringLiteral("\": ") +
                             QString::fromStdString(std::generic_category().message(motivo)) +
                             QLatin1Char('.');
    QCOMPARE(FRespondedor->Vistos.first().Texto, esperado);
    // The failed save is reported but does not keep the window open.
    QVERIFY(!FJanela->isVisible());
    QCOMPARE(LerBytes(guardado), antigo);
    QCOMPARE(NomesNaPasta(pasta), nomesAntes);
  }

  void configuracaoDanificada_data() {
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QByteArray>("depois"); // empty: the section is added at the end
    // Built with an explicit length, so that null bytes in the text are kept instead of ending it.
    const auto bytes = [](const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); };
    // The noise excludes '[', so it cannot contain a section header by chance and the section has
    // to be added at the end.
    QTest::newRow("lixo binario") << bytes(BytesAleatorios(64 * 1024, 7u, '[')) << QByteArray();
    QTest::newRow("bytes nulos") << QByteArray(4096, '\0') << QByteArray();
    // The length 32 is given because the text holds a null: 9 bytes of header line, 17 up to the
    // equals sign, then COM, the null, 3 and the line end. The literal is split so that \0 and 3
    // are not read as the octal escape \03. The whole value must be replaced, including what
    // follows the null.
    QTest::newRow("nulo no valor")
        << bytes(std::string("[CONFIG]\nPortaComunicacao=COM\0" "3\n", 32))
        << QByteArray("[CONFIG]\nPortaComunicacao=COM1\n");
    QTest::newRow("10 MiB") << bytes(BytesAleatorios(10 * 1024 * 1024, 11u, '[')) << QByteArray();
    QTest::newRow("sem fim de linha") << QByteArray(100 * 1024, 'A') << QByteArray();
    // The value is replaced in place, and the line end missing before stays missing.
    QTest::newRow("secao sem fim de linha")
        << QByteArray("x=1\n[CONFIG]\nPortaComunicacao=COM99")
        << QByteArray("x=1\n[CONFIG]\nPortaComunicacao=COM1");
  }

  void configuracaoDanificada() {
    QFETCH(QByteArray, conteudo);
    QFETCH(QByteArray, depois);
    const QString ini = Caminho(QStringLiteral("balanca-virtual.INI"));
    const std::string antigo = conteudo.toStdString();
    QVERIFY(GravarBytes(ini, antigo));

    FJanela = std::make_unique<TfrmPrincipal>(ini.toStdString());
    FJanela->show();
    // Whatever the damage, the window falls back to COM1, without a dialog.
    QCOMPARE(FJanela->cbxPortaComunicacao->currentText(), QStringLiteral("COM1"));
    FJanela->close();
    QVERIFY(FRespondedor->Vistos.isEmpty());

    const std::string novo = LerBytes(ini);
    // An empty column stands for "section appended"; the other rows name the whole expected file.
    if (!depois.isEmpty()) {
      QCOMPARE(novo, depois.toStdString());
      return;
    }
    // Every old byte stays; only the missing section with its one value is
    // added, after a line end when the old text had none at its end.
    QVERIFY(novo.size() > antigo.size());
    QVERIFY(novo.compare(0, antigo.size(), antigo) == 0);
    const std::string acrescimo = ComFimDeLinhaUnico(novo.substr(antigo.size()));
    // Worked out from the data because random bytes may happen to end in a line end. back() needs
    // a file that is not empty, which holds for the rows above.
    const bool faltavaFimDeLinha = antigo.back() != '\n';
    // For the file of 'A's, which has no line end, the addition is
    // "\n[CONFIG]\nPortaComunicacao=COM1\n".
    QCOMPARE(acrescimo, (faltavaFimDeLinha ? "\n" : "") + SecaoSalva);
  }

  void programaEmCaminhoComEspacosEAcentos() {
    // The folder name holds a dot and the program's name none, so ".INI" has to be appended to the
    // full path, not put in place of what follows the last dot.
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
    // From COM4 to COM7; the file read back below must hold the new value and nothing else.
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
    // The arguments go as a list and no shell is involved, so the spaces in the path need no
    // quoting.
    processo.start(copia, {QStringLiteral("--gravar-ini-ao-lado")});
    QVERIFY(processo.waitForFinished(60000));
    // A code of 2, 3 or 4 tells which step failed in the child: finding the path, reading the
    // value back, or printing.
    QCOMPARE(processo.exitCode(), 0);
    // The child prints the path without a line end, so the two must match exactly.
    QCOMPARE(processo.readAllStandardOutput().toStdString(), (copia + QStringLiteral(".INI")).toStdString());
    QCOMPARE(LerBytes(copia + QStringLiteral(".INI")),
             std::string("[CONFIG]\nPortaComunicacao=COM9\n"));
  }
};

// Run from the copy above: saves beside the running executable and prints
// where, so that the parent can look.
static int GravarIniAoLado() {
  // Without an argument the path follows from the running executable, which here is the copy.
  const std::string ini = Balanca::ArquivoIni();
  if (ini.empty())
    return 2;
  Balanca::GravarIni(ini, Balanca::SecaoConfig, Balanca::ChavePortaComunicacao, "COM9");
  // Read back from disk, so exit code 0 means that the value really is there.
  if (Balanca::LerIni(ini, Balanca::SecaoConfig, Balanca::ChavePortaComunicacao) != "COM9")
    return 3;
  return std::fwrite(ini.data(), 1, ini.size(), stdout) == ini.size() ? 0 : 4;
}

// Written out instead of QTEST_MAIN because the flag has to be caught first: the child then needs
// no QApplication or display, and Qt Test does not get to see an option it does not know.
int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--gravar-ini-ao-lado") == 0)
    return GravarIniAoLado();
  QApplication aplicacao(argc, argv);
  TestesFalhasDaConfiguracao testes;
  return QTest::qExec(&testes, argc, argv);
}

#include "TestesFalhasDaConfiguracao.moc"
