/*
 * Runs the store tool as a separate process and checks that a data folder exported to PostgreSQL
 * and imported again has the same files, and that refused or failed runs leave their target as it
 * was. initTestCase fills a server's data folder through the demo program, stops the server and
 * creates one shared database. The tests start the tool with runTool and compare folders through
 * the maps storeFiles makes. Without a configured cluster only the unreachable-database test does
 * its work; the others skip.
 */
#include "serverprocess.h"
#include "testdatabase.h"
#include "temporaryhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct ToolRun
{
    // Stays -1 for a run that did not start, timed out or crashed, so a value above 0 is a failure
    // the tool reported itself.
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TAVIKSTORE_EXECUTABLE), arguments);
    ToolRun run;
    // Also false when the program cannot be started. errors is then empty, which fails the tests
    // that expect a message. A tool still running after two minutes is killed by the QProcess
    // destructor.
    if (!process.waitForFinished(120000))
        return run;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Every file of a data folder with its bytes, by its path there; the settings and the search
// index are each server's own and no part of the store.
QMap<QString, QByteArray> storeFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir data(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = data.relativeFilePath(path);
        // The prefix also covers files SQLite keeps beside its database, such as
        // search.sqlite-journal.
        if (relative == QLatin1String("serverSettings.ini") || relative.startsWith(QLatin1String("search.sqlite")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(relative, file.readAll());
    }
    return files;
}

} // namespace

class TestStoreTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void demoStoreComesBackIdentical();
    void importIntoFolderWithFilesIsRefused();
    void exportIntoDatabaseWithPagesIsRefused();
    void unreachableDatabaseFailsWithoutPassword_data();
    void unreachableDatabaseFailsWithoutPassword();

private:
    bool seedDemo(const QString &home, quint16 port, QString *output);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TestDatabase> database;
    QString demoFolder;
};

// Qt Test runs no test function if this one fails. database is set last, and a null database is
// how the tests see that no cluster is configured.
void TestStoreTool::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    if (!TestDatabase::isConfigured())
        return;
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    QString output;
    QVERIFY2(seedDemo(home->path(), server->port(), &output), qPrintable(output));
    // The server must be gone before the tests read its folder, or the files could change between
    // an export and the comparison.
    server->kill();
    demoFolder = server->home() + QStringLiteral("/tavikServerData");
    database = std::make_unique<TestDatabase>();
    QVERIFY2(database->isValid(), "cannot create a database in the test cluster");
}

// Succeeds only if the demo program ends normally with code 0 within four minutes. On a timeout
// output is left untouched, so the failure message is then empty.
bool TestStoreTool::seedDemo(const QString &clientHome, quint16 port, QString *output)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", clientHome);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TAVIKDEMO_EXECUTABLE, {"--host", "127.0.0.1", "--port", QString::number(port),
                                         "--translations", TAVIK_TRANSLATIONS_DIR});
    if (!process.waitForFinished(240000))
        return false;
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestStoreTool::demoStoreComesBackIdentical()
{
    if (!database)
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    const ToolRun exported = runTool({"export", demoFolder, database->url()});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.errors));
    const QMap<QString, QByteArray> original = storeFiles(demoFolder);
    // Keeps the comparison below from passing on an empty or barely filled folder.
    QVERIFY(original.size() > 20);

    QTemporaryDir target;
    const QString imported = target.path() + QStringLiteral("/data");
    const ToolRun back = runTool({"import", database->url(), imported});
    QVERIFY2(back.exitCode == 0, qPrintable(back.errors));
    const QMap<QString, QByteArray> copy = storeFiles(imported);
    // The paths must be compared first: value() gives an empty array for a missing path, so the
    // loop alone would not notice an empty file that was lost, nor an extra one.
    QCOMPARE(copy.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        QVERIFY2(copy.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TestStoreTool::importIntoFolderWithFilesIsRefused()
{
    if (!database)
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    QTemporaryDir target;
    QFile present(target.path() + QStringLiteral("/present.txt"));
    QVERIFY(present.open(QIODevice::WriteOnly) && present.write("mine\n") == 5);
    present.close();
    const ToolRun run = runTool({"import", database->url(), target.path()});
    QVERIFY(run.exitCode != 0);
    QVERIFY(!run.errors.isEmpty());
    // Hidden entries and folders count too, so the refused import may not leave even a partial
    // page behind.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"present.txt"});
}

void TestStoreTool::exportIntoDatabaseWithPagesIsRefused()
{
    if (!database)
        QSKIP("TAVIK_TEST_POSTGRES names no PostgreSQL cluster (scripts/start-postgres starts one)");
    TestDatabase fresh;
    QVERIFY(fresh.isValid());
    // Uses its own database, so the first export meets no pages and must succeed; only the second
    // one is to be refused.
    QVERIFY(runTool({"export", demoFolder, fresh.url()}).exitCode == 0);
    QTemporaryDir other;
    const QString otherStore = other.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(otherStore + QStringLiteral("/0123456789abcdef0123456789abcdef01234567")));
    QFile page(otherStore + QStringLiteral("/0123456789abcdef0123456789abcdef01234567/main"));
    QVERIFY(page.open(QIODevice::WriteOnly) && page.write("other\n") == 6);
    page.close();

    const ToolRun run = runTool({"export", otherStore, fresh.url()});
    QVERIFY(run.exitCode != 0);
    QVERIFY(!run.errors.isEmpty());
    QTemporaryDir target;
    // Importing again shows that the refused export neither added its page nor removed any of the
    // demo store.
    QVERIFY(runTool({"import", fresh.url(), target.path() + QStringLiteral("/data")}).exitCode == 0);
    QCOMPARE(storeFiles(target.path() + QStringLiteral("/data")), storeFiles(demoFolder));
}

void TestStoreTool::unreachableDatabaseFailsWithoutPassword_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("export") << "export";
    QTest::newRow("import") << "import";
}

void TestStoreTool::unreachableDatabaseFailsWithoutPassword()
{
    QFETCH(QString, command);
    QTemporaryDir folder;
    QTemporaryDir nowhere;
    // The host is a socket folder that does not exist, so the connection fails at once and no
    // cluster is needed. Its slashes must be encoded to fit in the host part: /tmp/a/none becomes
    // %2Ftmp%2Fa%2Fnone. A further arg() call would take the %2 in that for a place marker.
    const QString url = QStringLiteral("postgresql://tavik:s3cretWord@%1:5432/tavik")
                            .arg(QString::fromUtf8(QUrl::toPercentEncoding(nowhere.path() + "/none")));
    const QString data = folder.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(data));
    const ToolRun run = runTool(command == QLatin1String("export") ? QStringList{command, data, url}
                                                                   : QStringList{command, url, data});
    // Above 0 rather than just not 0, as a crash or timeout gives -1.
    QVERIFY(run.exitCode > 0);
    QVERIFY(!run.errors.isEmpty());
    QVERIFY2(!run.errors.contains("s3cretWord"), qPrintable(run.errors));
    QVERIFY(QDir(data).isEmpty());
}

QTEST_GUILESS_MAIN(TestStoreTool)
#include "tst_storetool.moc"
