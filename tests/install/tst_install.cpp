/*
 * Installs the build once into a temporary root and then examines that one tree from each test.
 * The first step runs `cmake --install`, and the tests that follow only read the tree or put back
 * what they change, so they can share it. Outside programs go through one helper that turns a
 * child process into an exit code and two texts; only the graphical client is started by hand,
 * because it has to keep running while its cache is watched. The package test comes last and
 * compares the package's file list with the tree, so the tree must hold exactly what was installed
 * by then.
 */
#include "net/message.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "temporaryhome.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

// The program as `cmake --install` lays it out under /usr in a temporary DESTDIR: its
// files, the installed programs started from another working folder, the desktop entry,
// metainfo and server unit checked by their own validators, and the Debian package.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void installsFiles_data();
    void installsFiles();
    void installsSquareIcons_data();
    void installsSquareIcons();
    void installedHelpListsOptions();
    void installedClientFindsItsTranslation();
    void installedDemoTakesInstalledTranslation();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void serverUnitRunsServerAsItsUser_data();
    void serverUnitRunsServerAsItsUser();
    void serverUnitIsValid();
    void debianPackage();

private:
    // What is left of a finished child process. The helper that fills it returns a value, so it
    // can't use QVERIFY, which returns from a void function; failures travel in these fields and
    // the caller checks them.
    struct Run
    {
        // Stays -1 if the program could not be started or did not end normally, so a comparison
        // with 0 covers those cases too.
        int exitCode = -1;
        QString output;
        QString errors;
    };

    // Maps a path below the prefix to the temporary root: "bin/tavik" becomes
    // <root>/usr/bin/tavik.
    QString installed(const QString &path) const { return root.filePath(QStringLiteral("usr/") + path); }
    QString unitPath() const { return installed(QStringLiteral("lib/systemd/system/tavik-server.service")); }
    static QString applicationId() { return QStringLiteral(TAVIK_APPLICATION_ID); }
    // Splits the build's comma-separated list, so "16,32" would give the two entries "16" and
    // "32".
    static QStringList iconSizes() { return QStringLiteral(TAVIK_ICON_SIZES).split(QLatin1Char(',')); }
    static Run run(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                   const QString &workingFolder = QString());
    QStringList installedFiles() const;

    // Stands in for the file system's root directory. It is removed with the test object, after
    // the last test.
    QTemporaryDir root;
    // An unrelated working folder for the installed programs, so that they can't find their files
    // through a path relative to the build or install tree.
    QTemporaryDir elsewhere;
};

// Blocks until the program ends. Starting may take 30 seconds, but the run itself has no limit
// here, since an install or a package build can be slow. Both output channels are kept apart,
// because some callers require one of them to be empty.
TestInstall::Run TestInstall::run(const QString &program, const QStringList &arguments,
                                  const QProcessEnvironment &environment, const QString &workingFolder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // With an empty folder the child inherits the test's own working directory.
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(30000) || !process.waitForFinished(-1))
        return result;
    // After a crash exitCode() has no meaning, so -1 takes its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Lists files only, at any depth, relative to the root and without a leading slash, such as
// "usr/bin/tavik". Sorting is needed because the iterator promises no order and the list is
// compared as a whole.
QStringList TestInstall::installedFiles() const
{
    QStringList files;
    QDirIterator iterator(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (iterator.hasNext())
        files << QDir(root.path()).relativeFilePath(iterator.next());
    files.sort();
    return files;
}

// QtTest runs this before the other tests and skips them all if it fails. DESTDIR is put in front
// of the prefix, so files meant for /usr land in <root>/usr and the real /usr is left alone.
void TestInstall::initTestCase()
{
    QVERIFY(root.isValid() && elsewhere.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), root.path());
    const Run install = run(QStringLiteral(TAVIK_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(TAVIK_BUILD_DIR),
                             QStringLiteral("--prefix"), QStringLiteral("/usr")},
                            environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.errors));
}

void TestInstall::installsFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("client and server") << "bin/tavik" << true;
    QTest::newRow("demo content") << "bin/tavikdemo" << true;
    QTest::newRow("desktop entry") << "share/applications/" + applicationId() + ".desktop" << false;
    QTest::newRow("metainfo") << "share/metainfo/" + applicationId() + ".metainfo.xml" << false;
    QTest::newRow("server unit") << "lib/systemd/system/tavik-server.service" << false;
    // The version is joined to the name by literal concatenation, so TAVIK_VERSION has to be a
    // string literal. Without a compiled translation the row is left out instead of failing.
    if (TAVIK_HAS_TRANSLATION)
        QTest::newRow("translation") << "share/tavik/translations/tavik" TAVIK_VERSION "_fr.qm" << false;
}

void TestInstall::installsFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    // Works in both directions: a program without its execute bit fails, and so does a data file
    // that has one.
    QCOMPARE(file.isExecutable(), executable);
}

void TestInstall::installsSquareIcons_data()
{
    QTest::addColumn<int>("size");
    for (const QString &size : iconSizes())
        QTest::newRow(qPrintable(size + "px")) << size.toInt();
}

void TestInstall::installsSquareIcons()
{
    QFETCH(int, size);
    const QString side = QString::number(size);
    const QImage icon(installed("share/icons/hicolor/" + side + 'x' + side + "/apps/" + applicationId() + ".png"));
    // An icon that is missing or can't be read gives a null image of size 0x0, so this comparison
    // fails and returns before any pixel is read. For a size of 48 the path holds "48x48" and the
    // centre read below is pixel 24,24.
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn, not empty: the centre of the ship is opaque and the corners are clear.
    QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
}

void TestInstall::installedHelpListsOptions()
{
    const Run help = run(installed("bin/tavik"), {QStringLiteral("-h")},
                         QProcessEnvironment::systemEnvironment(), elsewhere.path());
    QCOMPARE(help.exitCode, 0);
    // The leading dashes matter: "--server" is not part of "--graphicserver" or "--masterserver",
    // so each option has to be listed itself.
    for (const char *option : {"--server", "--graphicserver", "--masterserver", "--mastergraphicserver", "--help"})
        QVERIFY2(help.output.contains(QLatin1String(option)), option);
}

// A server without a translation: the French client that starts from an unrelated folder
// translates its start page into the French home page only with the installed translation.
void TestInstall::installedClientFindsItsTranslation()
{
    if (!TAVIK_HAS_TRANSLATION)
        QSKIP("The French translation was not compiled (no lrelease).");
    TemporaryHome clientHome;
    ServerProcess server;
    QVERIFY2(server.start(), qPrintable(server.output()));
    {
        // The commit refers to the page by its file name, so the text must be flushed from the
        // buffer to disk first. Waiting for the fileReceived answer makes sure that the server has
        // the page before the client starts.
        QTemporaryFile page;
        QVERIFY(page.open() && page.write("Bienvenue.\n") > 0 && page.flush());
        Message commit(Message::fileData);
        commit.fileName = QStringLiteral("fr/Accueil");
        commit.comment = QStringLiteral("seeded");
        commit.localFileName = page.fileName();
        FrameClient peer;
        QVERIFY(peer.connectTo(server.port()));
        QVERIFY(peer.ask(commit).type == Message::fileReceived);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG, so one inherited from the tester's session could
    // override the French set below.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("fr_FR.UTF-8"));
    // A home of its own gives the client an empty cache, so a page found there later was put there
    // by this run. The offscreen platform lets it start without a display.
    environment.insert(QStringLiteral("HOME"), clientHome.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString serverName = QStringLiteral("localhost:") + QString::number(server.port());
    environment.insert(QStringLiteral("TAVIK_SERVER"), serverName);
    QProcess client;
    client.setProcessEnvironment(environment);
    client.setWorkingDirectory(elsewhere.path());
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(installed("bin/tavik"), {});
    QVERIFY(client.waitForStarted(30000));

    // Looks into the client's cache from this process, under the same server name that the client
    // was given.
    LocalStore cache(LocalStore::homeDataDirectory(StoreRole::Client), StoreRole::Client);
    cache.setCurrentServer(serverName);
    // The page's arrival in the cache is the sign of success: it is polled for up to 30 seconds,
    // as the client reports nothing to the test. It must still be running afterwards, so a client
    // that fetched the page and then crashed fails.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cache.localPath(QStringLiteral("fr/Accueil"))), 30000);
    QCOMPARE(client.state(), QProcess::Running);
    client.kill();
    client.waitForFinished(10000);
}

// The installed copy is swapped for other bytes for a moment: the demo content carries
// those, not the translation of the build folder.
void TestInstall::installedDemoTakesInstalledTranslation()
{
    if (!TAVIK_HAS_TRANSLATION)
        QSKIP("The French translation was not compiled (no lrelease).");
    const QString fileName = QStringLiteral("tavik" TAVIK_VERSION "_fr.qm");
    const QString translation = installed("share/tavik/translations/" + fileName);
    const QString original = translation + QStringLiteral(".original");
    QVERIFY(QFile::rename(translation, original));
    const QByteArray marker("installed translation");
    {
        // The block closes the file, which writes the marker out before the demo program reads it.
        QFile replaced(translation);
        QVERIFY(replaced.open(QIODevice::WriteOnly) && replaced.write(marker) == marker.size());
    }
    QTemporaryDir exported;
    const Run demo = run(installed("bin/tavikdemo"), {QStringLiteral("--export"), exported.path()},
                         QProcessEnvironment::systemEnvironment(), elsewhere.path());
    // Restored before the demo's result is checked, since a failing check returns at once and
    // would leave the marker in the tree that later tests use.
    QVERIFY(QFile::remove(translation) && QFile::rename(original, translation));
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.output + demo.errors));
    QFile page(QDir(exported.path()).filePath("lang/" + fileName));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(page.readAll(), marker);
}

void TestInstall::desktopEntryIsValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils).");
    const Run check = run(validator, {installed("share/applications/" + applicationId() + ".desktop")});
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), qPrintable(check.output + check.errors));
}

void TestInstall::metainfoIsValid()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty())
        QSKIP("appstreamcli is not installed (Debian package appstream).");
    // With --no-net the web addresses in the metainfo are not looked up, so the result does not
    // depend on a connection.
    const Run check = run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                      installed("share/metainfo/" + applicationId() + ".metainfo.xml")});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output + check.errors));
}

void TestInstall::serverUnitRunsServerAsItsUser_data()
{
    QTest::addColumn<QString>("line");
    for (const char *line : {"ExecStart=/usr/bin/tavik --server", "User=tavik", "Environment=HOME=/var/lib/tavik",
                             "Restart=on-failure", "ProtectSystem=strict", "ReadWritePaths=/var/lib/tavik",
                             "ProtectHome=yes", "PrivateTmp=yes", "NoNewPrivileges=yes",
                             "WantedBy=multi-user.target"})
        QTest::newRow(line) << QString::fromLatin1(line);
}

void TestInstall::serverUnitRunsServerAsItsUser()
{
    QFETCH(QString, line);
    QFile unit(unitPath());
    QVERIFY(unit.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n'));
    // Compares whole lines: "User=tavik" is not satisfied by a longer user name or by a line with
    // extra spaces.
    QVERIFY2(lines.contains(line), qPrintable(line));
}

// systemd-analyze checks that the program of ExecStart exists: the copy it checks names
// the one in DESTDIR. Unknown or misspelt settings are only warned about, so any
// output fails.
void TestInstall::serverUnitIsValid()
{
    const QString analyzer = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyzer.isEmpty())
        QSKIP("systemd-analyze is not installed (Debian package systemd).");
    QFile unit(unitPath());
    QVERIFY(unit.open(QIODevice::ReadOnly));
    QByteArray text = unit.readAll();
    // Only the program's path is replaced, so the arguments after it stay:
    // "ExecStart=/usr/bin/tavik --server" becomes "ExecStart=<root>/usr/bin/tavik --server".
    text.replace("ExecStart=/usr/bin/tavik", "ExecStart=" + installed("bin/tavik").toLocal8Bit());
    QTemporaryDir folder;
    // Keeps the unit's file name, because systemd tells the type of a unit from its suffix.
    QFile copy(folder.filePath(QStringLiteral("tavik-server.service")));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
    // Closing writes the buffered text to disk before the analyzer opens the file by name.
    copy.close();
    const Run check = run(analyzer, {QStringLiteral("verify"), QStringLiteral("--man=no"), copy.fileName()});
    QVERIFY2(check.exitCode == 0 && check.errors.isEmpty() && check.output.isEmpty(),
             qPrintable(check.output + check.errors));
}

void TestInstall::debianPackage()
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    if (dpkgDeb.isEmpty())
        QSKIP("dpkg-deb is not installed: no Debian package is built.");
    QTemporaryDir output;
    // Builds the package from the configuration in the build folder but writes it to a temporary
    // one, so the count below can't include a package from an earlier run.
    const Run build = run(QStringLiteral(TAVIK_CPACK_COMMAND),
                          {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                           QStringLiteral(TAVIK_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), output.path()});
    QVERIFY2(build.exitCode == 0, qPrintable(build.output + build.errors));
    const QStringList packages = QDir(output.path()).entryList({QStringLiteral("tavik_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    const QString package = QDir(output.path()).filePath(packages.first());

    // Asked for a single field, dpkg-deb prints just its value. An absent field or a failed run
    // gives an empty string, which the checks below reject.
    const auto field = [&](const char *name) {
        return run(dpkgDeb, {QStringLiteral("-f"), package, QLatin1String(name)}).output.trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("tavik"));
    QCOMPARE(field("Version"), QStringLiteral(TAVIK_VERSION));
    QCOMPARE(field("Section"), QStringLiteral("games"));
    QVERIFY(!field("Maintainer").isEmpty());
    QVERIFY(!field("Description").isEmpty());
    const QString depends = field("Depends");
    for (const char *dependency : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                                   "libqt6multimedia6", "libqt6sql6", "libqt6sql6-sqlite", "libqt6sql6-psql", "adduser",
                                   "fonts-dejavu-core"}) {
        // Matches a whole package name between separators. "libqt6sql6" is found in "libqt6sql6
        // (>= 6)" but not in "libqt6sql6-sqlite", where a hyphen follows the name, so the drivers
        // can't hide a missing base library.
        const QRegularExpression named(QStringLiteral("(^|, )") + QRegularExpression::escape(QLatin1String(dependency))
                                       + QStringLiteral("( |,|$)"));
        QVERIFY2(depends.contains(named), qPrintable(dependency + QStringLiteral(" in ") + depends));
    }
    const QString scripts = run(dpkgDeb, {QStringLiteral("-I"), package}).output;
    QVERIFY2(scripts.contains(QLatin1String("postinst")), qPrintable(scripts));

    // The package holds what `cmake --install` installs, under /usr.
    const QStringList listing = run(dpkgDeb, {QStringLiteral("-c"), package}).output.split(QLatin1Char('\n'));
    QStringList packaged;
    for (const QString &line : listing) {
        // The listing looks like that of `ls -l`: regular files start with "-" and directories
        // with "d". The last column, such as "./usr/bin/tavik", loses its "./" and then has the
        // same form as the entries of installedFiles(). This relies on paths without spaces.
        if (line.startsWith(QLatin1Char('-')))
            packaged << line.section(QLatin1Char(' '), -1).mid(2);
    }
    packaged.sort();
    // Both lists are sorted the same way, so a file that is missing, extra or misplaced on either
    // side fails.
    QCOMPARE(packaged, installedFiles());
}

// No GUI application is created, so the test needs no display; QImage works without one, and the
// client runs as a process of its own.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
