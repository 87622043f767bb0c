#include "closedport.h"
#include "serverprocess.h"

#include "level/level.h"
#include "level/levelreader.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

const QStringList levelNames = {"en/Level1.tvk", "en/Level2.tvk", "en/Level3.tvk"};
const QStringList templateNames = {"en/create.tvk", "template.tvk"};
const QStringList pageNames = {"en/Homepage", "en/Homepage>talk", "fr/Accueil", "en/create.html",
                               "lang/languageNames"};
const QString translationName = "lang/tavik0.3_fr.qm";

struct DemoRun
{
    int exitCode = -1;
    QString output;
};

quint16 word(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 longWord(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void everyPageExists();
    void homePageLinksTheDemo();
    void levelsReadBack();
    void levelsAreChained();
    void levelFilesAreOnTheServer();
    void levelsFollowTheGameRules();
    void templatesAreLevels();
    void picturesHaveTheirKindsSizes();
    void soundsAreMonoWaves();
    void metaPagesNameAuthorAndLicense();
    void languageNamesFile();
    void translationIsUploaded();
    void secondRunChangesNothing();
    void deletedPageComesBack();
    void exportWritesTheSamePages();
    void unreachableServerFails();

private:
    DemoRun runDemo(const QStringList &extraArguments = {});
    QMap<QString, QString> hashes(const QStringList &names);
    QByteArray fetched(const QString &name);
    Level fetchedLevel(const QString &name);
    Message ask(const Message &message);
    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
    std::unique_ptr<ServerProcess> server;
    DemoRun firstRun;
};

void TestDemo::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    firstRun = runDemo();
    QVERIFY2(firstRun.exitCode == 0, qPrintable(firstRun.output));
    QVERIFY(firstRun.output.contains("committed en/Homepage"));
}

DemoRun TestDemo::runDemo(const QStringList &extraArguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home->path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = {"--host", "127.0.0.1", "--port", QString::number(server->port()),
                             "--translations", TAVIK_TRANSLATIONS_DIR};
    process.start(TAVIKDEMO_EXECUTABLE, arguments + extraArguments);
    DemoRun run;
    if (!process.waitForFinished(240000))
        return run;
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

Message TestDemo::ask(const Message &message)
{
    FrameClient client(cache());
    if (!client.connectTo(server->port()))
        return Message(-1);
    return client.ask(message, 30000);
}

QMap<QString, QString> TestDemo::hashes(const QStringList &names)
{
    Message request(Message::askFileHash);
    request.fileNames = names;
    const Message answer = ask(request);
    QMap<QString, QString> result;
    for (int index = 0; index < answer.fileNames.size(); ++index)
        result.insert(answer.fileNames.at(index), answer.fileHashes.value(index));
    return result;
}

// Asks the page anonymously; the answer is stored in the local cache while it is read.
QByteArray TestDemo::fetched(const QString &name)
{
    Message request(Message::askFile);
    request.fileName = name;
    if (ask(request).type != Message::fileData)
        return QByteArray();
    return readWholeFile(cache().localPath(name));
}

Level TestDemo::fetchedLevel(const QString &name)
{
    Level level;
    if (!fetched(name).isEmpty())
        LevelReader(cache().localPath(name)).read(level);
    return level;
}

void TestDemo::everyPageExists()
{
    const QStringList names = levelNames + templateNames + pageNames + QStringList{translationName};
    const QMap<QString, QString> found = hashes(names);
    for (const QString &name : names) {
        QVERIFY2(found.contains(name), qPrintable(name));
        QCOMPARE(found.value(name).size(), 40);
    }
}

void TestDemo::homePageLinksTheDemo()
{
    const QString home = QString::fromUtf8(fetched("en/Homepage"));
    QVERIFY(home.startsWith("[[fr:Accueil]]\n==Welcome to Tavik=="));
    for (const char *link : {"[[Level1.tvk|", "[[Level2.tvk|", "[[Level3.tvk|", "[[Level1.tvk?action=credits|",
                                "[[Level3.tvk?action=edit|", "[[Homepage>talk|", "[[create.html|",
                                "[[/template.tvk|", "[[Image:/en/demo/ship.png]]", "[[Image::/images/run.png]]",
                                "[[/en/demo/music1.wav|", "[[/virtual/allpages|"})
        QVERIFY2(home.contains(QString::fromLatin1(link)), link);
    // Only images and the interlanguage link have a colon inside brackets.
    const QRegularExpression namespaced("\\[\\[([^]:]*):(?!//)([^]]*)\\]\\]");
    for (const QRegularExpressionMatch &match : namespaced.globalMatch(home))
        QVERIFY2(match.captured(1) == "Image" || match.captured(0) == "[[fr:Accueil]]",
                 qPrintable(match.captured(0)));
    QVERIFY(QString::fromUtf8(fetched("fr/Accueil")).startsWith("[[en:Homepage]]"));
    QVERIFY(fetched("en/Homepage>talk").startsWith("==About the demo=="));
}

void TestDemo::levelsReadBack()
{
    for (const QString &name : levelNames) {
        const QByteArray bytes = fetched(name);
        QVERIFY2(bytes.startsWith("[Tavik File]\n0\n"), qPrintable(name));
        Level level;
        QVERIFY(LevelReader(cache().localPath(name)).read(level));
        QCOMPARE(level.data.kinds.size(), 14);
        QVERIFY(level.instances.size() > 100);
        QCOMPARE(level.data.soundFiles.size(), 3);
        QVERIFY(QColor(QString::fromLatin1(level.data.backgroundColor)).isValid());
        LevelData validated = level.data;
        QVERIFY2(!validated.validate(), qPrintable(name));
        for (SpriteKind kind : level.data.kinds)
            QVERIFY(!kind.validate());
        int players = 0;
        for (const auto &entry : level.instances) {
            SpriteParameter parameter = entry.second;
            QVERIFY(!parameter.validate());
            players += parameter.shapeIndex == 0 ? 1 : 0;
        }
        QCOMPARE(players, 1);
    }
}

void TestDemo::levelsAreChained()
{
    QCOMPARE(fetchedLevel(levelNames.at(0)).nextLevelName(), QString("/en/Level2.tvk"));
    QCOMPARE(fetchedLevel(levelNames.at(1)).nextLevelName(), QString("/en/Level3.tvk"));
    QVERIFY(!fetchedLevel(levelNames.at(2)).hasNextLevel());
}

void TestDemo::levelFilesAreOnTheServer()
{
    for (const QString &name : levelNames + templateNames) {
        const QStringList needed = fetchedLevel(name).neededFiles(true);
        QVERIFY(needed.size() > 20);
        const QMap<QString, QString> found = hashes(needed);
        for (const QString &file : needed)
            QVERIFY2(found.value(file).size() == 40, qPrintable(name + ": " + file));
    }
}

// The player is kind 0, stays in the window and fires up; everything else comes into
// view from the top, moves down through it and can leave it; shots hurt the player.
void TestDemo::levelsFollowTheGameRules()
{
    for (const QString &name : levelNames) {
        const Level level = fetchedLevel(name);
        const double scrolling = level.data.scrollingSpeed;
        const SpriteKind player = level.getSpriteKindParameter(0);
        QCOMPARE(player.defaults.limitPolicy, 0);
        QCOMPARE(player.defaults.collisionPolicy, 1);
        QVERIFY(player.defaults.fireDelay > 0);
        QVERIFY(level.getSpriteDefaultParameters(player.defaults.fireIndex).ySpeed < 0);
        double lastEnemy = 0;
        for (const auto &entry : level.instances) {
            const SpriteParameter sprite = entry.second;
            const int width = level.getSpriteKindWidth(sprite.shapeIndex);
            QVERIFY(sprite.x >= -300 && sprite.x + width <= 300);
            if (sprite.shapeIndex == 0) {
                QVERIFY(sprite.y > -300 && sprite.y < 300);
                QVERIFY(sprite.lifePoints >= 5);
                continue;
            }
            QVERIFY2(sprite.ySpeed + scrolling > 0.1, qPrintable(QString::number(sprite.shapeIndex)));
            QCOMPARE(sprite.limitPolicy, 1);
            if (sprite.collisionPolicy == 1 && sprite.z == 0)
                lastEnemy = qMin(lastEnemy, sprite.y);
            if (sprite.fireDelay > 0) {
                const SpriteParameter shot = level.getSpriteDefaultParameters(sprite.fireIndex);
                QVERIFY(shot.ySpeed > 0);
                QCOMPARE(shot.collisionPolicy, 2);
                QVERIFY(sprite.fireDelay >= 60);
            }
        }
        QVERIFY(lastEnemy > level.data.levelLength);
        const double seconds = (-300 - level.data.levelLength) / scrolling / 100;
        QVERIFY2(seconds >= 45 && seconds <= 90, qPrintable(QString::number(seconds)));
    }
}

void TestDemo::templatesAreLevels()
{
    for (const QString &name : templateNames) {
        const Level level = fetchedLevel(name);
        QCOMPARE(level.data.kinds.size(), 14);
        QVERIFY(!level.hasNextLevel());
        QCOMPARE(std::count_if(level.instances.begin(), level.instances.end(),
                               [](const auto &entry) { return entry.second.shapeIndex == 0; }),
                 1);
    }
}

void TestDemo::picturesHaveTheirKindsSizes()
{
    const Level level = fetchedLevel(levelNames.at(2));
    for (int index = 0; index < level.data.kinds.size(); ++index) {
        const SpriteKind kind = level.data.kinds.at(index);
        const QString name = QString::fromLatin1(kind.pixmapName);
        QVERIFY(fetched(name).startsWith("\x89PNG"));
        const QImage image(cache().localPath(name));
        QCOMPARE(image.size(), QSize(kind.pixmapWidth, kind.pixmapHeight));
        QVERIFY(image.hasAlphaChannel());
        for (int frame = 1; frame <= kind.animationLength; ++frame) {
            const QString frameName = level.getAnimationFileName(index, frame);
            QVERIFY(fetched(frameName).startsWith("\x89PNG"));
            QVERIFY2(!QImage(cache().localPath(frameName)).isNull(), qPrintable(frameName));
        }
    }
}

void TestDemo::soundsAreMonoWaves()
{
    QStringList sounds;
    for (const QString &name : levelNames)
        for (const QByteArray &sound : fetchedLevel(name).data.soundFiles)
            sounds << QString::fromLatin1(sound);
    sounds.removeDuplicates();
    QCOMPARE(sounds.size(), 5);
    for (const QString &name : sounds) {
        const QByteArray wave = fetched(name);
        QVERIFY2(wave.size() > 1000, qPrintable(name));
        QCOMPARE(wave.left(4), QByteArray("RIFF"));
        QCOMPARE(longWord(wave, 4), quint32(wave.size() - 8));
        QCOMPARE(wave.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(word(wave, 20), quint16(1));
        QCOMPARE(word(wave, 22), quint16(1));
        QCOMPARE(longWord(wave, 24), quint32(22050));
        QCOMPARE(word(wave, 34), quint16(16));
        QCOMPARE(wave.mid(36, 4), QByteArray("data"));
        QCOMPARE(longWord(wave, 40), quint32(wave.size() - 44));
        QVERIFY(wave.size() < 3000000);
    }
}

void TestDemo::metaPagesNameAuthorAndLicense()
{
    QStringList metas;
    for (const QString &name : levelNames)
        for (const QString &file : fetchedLevel(name).neededFiles(true))
            if (file.endsWith(">meta"))
                metas << file;
    metas.removeDuplicates();
    QVERIFY(metas.size() > 25);
    for (const QString &meta : metas) {
        const QString text = QString::fromUtf8(fetched(meta));
        QVERIFY2(text.contains("\n\n#AUTHOR: ") && text.contains("\n#LICENSE: "), qPrintable(meta));
    }
}

void TestDemo::languageNamesFile()
{
    const QString text = QString::fromUtf8(fetched("lang/languageNames"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.value(0), QString("[Tavik Language File]"));
    QCOMPARE(lines.value(1), QString("0"));
    QVERIFY(lines.contains("en English"));
    QVERIFY(lines.contains(QString::fromUtf8("fr Français")));
}

void TestDemo::translationIsUploaded()
{
#ifndef TAVIK_HAS_TRANSLATION
    QSKIP("Qt's lrelease was not found when the project was configured");
#endif
    QVERIFY(!fetched(translationName).isEmpty());
    QTranslator translator;
    QVERIFY(translator.load(cache().localPath(translationName)));
    QCOMPARE(translator.translate("TavikWidget", "Login..."), QString("Connexion..."));
    QCOMPARE(translator.translate("TavikWidget", "en/Homepage"), QString("fr/Accueil"));
    QCOMPARE(translator.translate("CommitWidget", "Save"), QString("Enregistrer"));
    QCOMPARE(translator.translate("QObject", "%1 downloaded."), QString::fromUtf8("%1 téléchargé."));
    QCOMPARE(translator.translate("GameWidget", "Next level"), QString("Niveau suivant"));
}

void TestDemo::secondRunChangesNothing()
{
    const QStringList names = levelNames + templateNames + pageNames + QStringList{translationName}
                              + fetchedLevel(levelNames.at(2)).neededFiles(true);
    Message edit(Message::fileData);
    edit.fileName = "en/Homepage";
    edit.comment = "a user's change";
    edit.fileContent = "==My own home page==\nEdited by hand.\n";
    edit.fileHash = hashes({"en/Homepage"}).value("en/Homepage");
    QCOMPARE(ask(edit).type, qint16(Message::fileReceived));
    const QMap<QString, QString> before = hashes(names);

    const DemoRun second = runDemo();
    QVERIFY2(second.exitCode == 0, qPrintable(second.output));
    QVERIFY2(second.output.contains("0 demo pages committed"), qPrintable(second.output));
    QCOMPARE(hashes(names), before);
    QCOMPARE(fetched("en/Homepage"), QByteArray("==My own home page==\nEdited by hand.\n"));
}

// A page moved to the trash is no longer on the server, so the next run adds it again.
void TestDemo::deletedPageComesBack()
{
    const QByteArray original = fetched("en/create.html");
    Message account(Message::createUser);
    account.setUser("Admin", "admin secret");
    QCOMPARE(ask(account).status, qint16(Message::done));
    Message remove(Message::deleteFile);
    remove.fileName = "en/create.html";
    remove.comment = "tidying up";
    remove.setUser("Admin", "admin secret");
    QCOMPARE(ask(remove).status, qint16(Message::done));
    QVERIFY(hashes({"en/create.html"}).value("en/create.html").isEmpty());

    const DemoRun run = runDemo();
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains("1 demo pages committed"), qPrintable(run.output));
    QCOMPARE(fetched("en/create.html"), original);
}

void TestDemo::exportWritesTheSamePages()
{
    QTemporaryDir folder;
    const DemoRun run = runDemo({"--export", folder.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QCOMPARE(readWholeFile(folder.filePath("en/Homepage>talk")), fetched("en/Homepage>talk"));
    QCOMPARE(readWholeFile(folder.filePath("en/Level2.tvk")), fetched("en/Level2.tvk"));
}

void TestDemo::unreachableServerFails()
{
    ClosedPort closed;
    QVERIFY(closed.isHeld());
    const quint16 port = closed.port();
    QProcess process;
    process.start(TAVIKDEMO_EXECUTABLE, {"--host", "127.0.0.1", "--port", QString::number(port)});
    QVERIFY(process.waitForFinished(240000));
    QCOMPARE(process.exitCode(), 2);
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
