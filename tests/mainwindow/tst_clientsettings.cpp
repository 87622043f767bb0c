/*
 * Checks where the settings live, that they survive a write and a read, and in which order the
 * default server is looked up. Writing and reading share no object, only the file, so a value read
 * back has really been stored. The last test also changes the process environment and puts it back
 * at its end.
 */
#include "mainwindow/clientsettings.h"
#include "temporaryhome.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

// The client's settings file, each test in a fresh HOME: what one run writes, the next
// reads, and the default server comes from the environment before the file.
class TestClientSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileIsInTheHomeDataFolder();
    void nothingWrittenReadsEmpty();
    void writtenSettingsAreReadBack();
    void defaultServerComesFromEnvironmentThenFile();
};

void TestClientSettings::fileIsInTheHomeDataFolder()
{
    const TemporaryHome home;
    QCOMPARE(ClientSettings::filePath(), home.path() + "/.tavikData/tavikSettings.ini");
}

void TestClientSettings::nothingWrittenReadsEmpty()
{
    const TemporaryHome home;
    const ClientSettings settings = ClientSettings::read();
    QVERIFY(settings.userName.isEmpty());
    QVERIFY(settings.windowGeometry.isEmpty());
    // Reading alone must not create the file.
    QVERIFY(!QFile::exists(ClientSettings::filePath()));
}

void TestClientSettings::writtenSettingsAreReadBack()
{
    const TemporaryHome home;
    // The explicit length keeps the zero byte; without it the array would end after four bytes
    // instead of six.
    const QByteArray geometry("\x01\xd9\xd0\xcb\0\x03", 6);
    ClientSettings{"Alice", geometry}.write();
    const ClientSettings settings = ClientSettings::read();
    QCOMPARE(settings.userName, QString("Alice"));
    QCOMPARE(settings.windowGeometry, geometry);

    // An empty name has to replace the stored "Alice", not leave it standing.
    ClientSettings{QString(), geometry}.write();
    QVERIFY(ClientSettings::read().userName.isEmpty());
}

void TestClientSettings::defaultServerComesFromEnvironmentThenFile()
{
    const TemporaryHome home;
    // Kept for the end of the test, where an empty value counts as unset.
    const QByteArray previous = qgetenv("TAVIK_SERVER");
    qunsetenv("TAVIK_SERVER");
    QCOMPARE(ClientSettings::defaultServerHost(), QString("localhost"));
    {
        // The QSettings object writes its value out when this scope ends, before the next lookup.
        // The spaces around the address must be gone when it is read.
        QSettings file(ClientSettings::filePath(), QSettings::IniFormat);
        file.setValue("defaultServer", " example.org:9000 ");
    }
    QCOMPARE(ClientSettings::defaultServerHost(), QString("example.org:9000"));
    // Writing the remembered settings keeps the server the file names.
    ClientSettings{"Bob", QByteArray()}.write();
    QCOMPARE(ClientSettings::defaultServerHost(), QString("example.org:9000"));
    qputenv("TAVIK_SERVER", "127.0.0.1:8123");
    QCOMPARE(ClientSettings::defaultServerHost(), QString("127.0.0.1:8123"));
    if (previous.isEmpty())
        qunsetenv("TAVIK_SERVER");
    else
        qputenv("TAVIK_SERVER", previous);
}

QTEST_GUILESS_MAIN(TestClientSettings)
#include "tst_clientsettings.moc"
