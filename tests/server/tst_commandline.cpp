/*
 * Runs the built executable once per data row, in a process of its own with an empty HOME, and
 * checks that arguments which start nothing print a fixed text, exit normally and leave no files
 * behind.
 */
#include <QtTest>

namespace {

// Compared byte for byte with standard output, so even the uneven spacing of the last line
// matters.
const QByteArray helpText =
    "Available options for Tavik :\n"
    "\n"
    "nothing                       :  start the client\n"
    "-s  or --server               :  launch a slave server in command line mode\n"
    "-gs or --graphicserver        :  launch a slave server with graphic display\n"
    "-ms  or --masterserver        :  launch a master server in command line mode\n"
    "-mgs or --mastergraphicserver :  launch a master server with graphic display\n"
    "-h  or --help          :  print  this help list\n";

const QByteArray invalidText =
    "This parameter is not valid.\n"
    "Use option \"-h\" or \"--help\" to print a list of available parameters.\n";

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printedTexts_data();
    void printedTexts();
};

void TestCommandLine::printedTexts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("-h") << QStringList{"-h"} << helpText;
    QTest::newRow("--help") << QStringList{"--help"} << helpText;
    QTest::newRow("capital S") << QStringList{"-S"} << invalidText;
    QTest::newRow("missing dash") << QStringList{"s"} << invalidText;
    QTest::newRow("single dash long") << QStringList{"-server"} << invalidText;
    QTest::newRow("capital help") << QStringList{"--Help"} << invalidText;
    // Each option is valid alone; only the pair makes this invalid.
    QTest::newRow("two valid options") << QStringList{"-h", "-s"} << invalidText;
    // One empty argument, which differs from passing none.
    QTest::newRow("empty argument") << QStringList{""} << invalidText;
}

void TestCommandLine::printedTexts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // Outlives the process: a child still running after a failed check is killed before its HOME
    // is removed.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    process.setProcessEnvironment(environment);
    process.start(TAVIK_EXECUTABLE, arguments);
    // Also fails if the executable cannot start or keeps running, as a launched server would.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Rejected arguments exit with 0 too, so only the text tells them apart.
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), expected);
    // Hidden is needed to notice dot files as well.
    QVERIFY(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
