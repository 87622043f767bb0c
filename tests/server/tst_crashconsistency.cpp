// Kills a real server with SIGKILL at random moments while clients commit and an
// administrator reverts, renames and deletes (or, in some rounds, while a crowd of clients
// commits at once, so that many commits are journaled between two checkpoints), restarts it
// on the same data and checks the store after every restart:
// - every log is well formed: its header, its name line and whole entry lines;
// - every logged revision has its old copy, and no old copy is unlogged;
// - every page's content is its newest logged revision;
// - every revision is in its author's contributions, and the recent changes list the newest
//   revisions of every page they list at all: an operation is there wholly or not at all;
// - every acknowledged commit is there with its content, every acknowledged operation too;
// - no staging file of a replacement is left behind;
// - the restarted server answers the recent changes and the list of all pages.
//
// The run is seeded by a random seed that it prints; TAVIK_CRASH_SEED=<seed> repeats it.

#include "serverprocess.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString adminName = QStringLiteral("Admin");
const QString adminPassword = QStringLiteral("admin secret");
const QString authorName = QStringLiteral("Anna");
const QString authorPassword = QStringLiteral("anna secret");

const int committers = 4;        // the first one logged in as Anna, the others anonymous
const int crowdCommitters = 24;  // a round's committers, without the administrator
// Each round ends in one kill; the same count on every machine, however fast.
const int rounds = 60;

const QStringList articles{"en/P0.html", "en/P1.html", "en/P2.html", "en/P3.html", "en/P4.html"};

QString sha1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// What the server acknowledged: the operation's marker, found in its comment, and for a
// commit the SHA-1 of the content it sent.
struct Acknowledged
{
    QString marker;
    QString contentHash;
};

// A request in flight and what its answer must be to acknowledge it.
struct Request
{
    Message message;
    Acknowledged expected;
};

// One revision as a page log holds it, with the folder and file prefix of its page.
struct LoggedRevision
{
    QString folder;
    QString prefix;
    int revision = 0;
    QString comment;
};

// The parts of a log entry after the page name: "revision time user comment".
QString entryKey(const QList<QByteArray> &fields)
{
    return QString::fromUtf8(fields.join(' '));
}

class StoreCheck
{
public:
    explicit StoreCheck(const QString &dataFolder) : data(dataFolder) {}

    // Empty when the store keeps every rule, else the first broken one.
    QString run(const QList<Acknowledged> &acknowledged);

private:
    QString checkFolder(const QString &folder);
    QString checkPageLog(const QString &folder, const QString &prefix, const QStringList &files);
    QString checkListing(const QString &path, bool recent);
    QString checkAcknowledged(const QList<Acknowledged> &acknowledged) const;
    // The entry lines of a revision file, or an explanation in *problem.
    QList<QByteArray> entries(const QString &path, QByteArray *nameLine, QString *problem) const;

    QString data;
    QHash<QString, LoggedRevision> revisions;          // by entry key
    QHash<QString, QStringList> pageLogKeys;           // page log path -> keys in order
    QHash<QString, int> listedInContributions;         // entry key -> times
    QSet<QByteArray> contributionLines;
    QSet<QString> inRecentChanges;                     // entry keys
};

QList<QByteArray> StoreCheck::entries(const QString &path, QByteArray *nameLine, QString *problem) const
{
    const QByteArray content = readWholeFile(path);
    QList<QByteArray> lines = content.split('\n');
    if (!content.endsWith('\n')) {
        *problem = path + ": the last line has no line feed";
        return {};
    }
    lines.removeLast();
    if (lines.size() < 3 || lines.at(0) != "[Tavik Revision File]" || lines.at(1) != "0"
        || lines.at(2).isEmpty()) {
        *problem = path + ": no revision file header and name line";
        return {};
    }
    *nameLine = lines.at(2);
    return lines.mid(3);
}

QString StoreCheck::checkPageLog(const QString &folder, const QString &prefix, const QStringList &files)
{
    const QString logPath = data + '/' + folder + '/' + prefix + "log";
    QByteArray nameLine;
    QString problem;
    const QList<QByteArray> lines = entries(logPath, &nameLine, &problem);
    if (!problem.isEmpty())
        return problem;

    QSet<int> logged;
    int newest = -1;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        bool revisionIsNumber = false, timeIsNumber = false;
        const int revision = fields.value(0).toInt(&revisionIsNumber);
        fields.value(1).toLongLong(&timeIsNumber);
        if (fields.size() < 4 || !revisionIsNumber || !timeIsNumber || revision < 0)
            return logPath + ": malformed entry \"" + QString::fromUtf8(line.left(200)) + '"';
        if (logged.contains(revision))
            return logPath + ": revision " + QString::number(revision) + " logged twice";
        logged.insert(revision);
        newest = revision;
        const QString key = entryKey(fields);
        if (revisions.contains(key))
            return logPath + ": entry logged in two pages: " + key.left(200);
        revisions.insert(key, {folder, prefix, revision, QString::fromUtf8(fields.mid(3).join(' '))});
        pageLogKeys[logPath] << key;
    }

    const QRegularExpression oldCopy('^' + QRegularExpression::escape(prefix) + "old(\\d+)$");
    QSet<int> copies;
    for (const QString &file : files) {
        const QRegularExpressionMatch match = oldCopy.match(file);
        if (match.hasMatch())
            copies.insert(match.captured(1).toInt());
    }
    if (copies != logged)
        return logPath + ": the old copies are not the logged revisions";

    const QString contentFile = prefix.isEmpty() ? QStringLiteral("main") : prefix.chopped(1);
    if (newest < 0) {
        // The user table is replaced without revisions; any other page has one at least.
        if (!nameLine.startsWith("protected/") || !copies.isEmpty())
            return logPath + ": a log without revisions";
        return QString();
    }
    const QString contentPath = data + '/' + folder + '/' + contentFile;
    if (!QFile::exists(contentPath))
        return contentPath + ": a logged page without content";
    const QString oldPath = data + '/' + folder + '/' + prefix + "old" + QString::number(newest);
    if (readWholeFile(contentPath) != readWholeFile(oldPath))
        return contentPath + ": the content is not the newest logged revision "
               + QString::number(newest);
    return QString();
}

// The contributions logs and the recent changes hold "page revision time user comment".
QString StoreCheck::checkListing(const QString &path, bool recent)
{
    QByteArray nameLine;
    QString problem;
    const QList<QByteArray> lines = entries(path, &nameLine, &problem);
    if (!problem.isEmpty())
        return problem;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            return path + ": malformed entry \"" + QString::fromUtf8(line.left(200)) + '"';
        const QString key = entryKey(fields.mid(1));
        if (recent) {
            if (!contributionLines.contains(line))
                return path + ": listed but in no contributions: " + QString::fromUtf8(line.left(200));
            inRecentChanges.insert(key);
        } else {
            contributionLines.insert(line);
            ++listedInContributions[key];
        }
    }
    return QString();
}

QString StoreCheck::checkFolder(const QString &folder)
{
    static const QRegularExpression pageFile(
        QStringLiteral("^(main|log|old\\d+|(talk|meta|contrib)(\\.(log|old\\d+))?)$"));
    const QStringList files = QDir(data + '/' + folder).entryList(QDir::Files | QDir::Dirs
                                                                  | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &file : files) {
        if (!pageFile.match(file).hasMatch())
            return folder + '/' + file + ": a stray file";
    }
    for (const QString &prefix : {QString(), QStringLiteral("talk."), QStringLiteral("meta.")}) {
        const QString log = prefix + "log";
        const QString content = prefix.isEmpty() ? QStringLiteral("main") : prefix.chopped(1);
        if (files.contains(log)) {
            const QString problem = checkPageLog(folder, prefix, files);
            if (!problem.isEmpty())
                return problem;
        } else if (files.contains(content) || files.contains(prefix + "old0")) {
            return folder + '/' + content + ": a page without a log";
        }
    }
    return QString();
}

QString StoreCheck::run(const QList<Acknowledged> &acknowledged)
{
    const QString recentFolder = sha1Text("virtual/recent");
    const QStringList folders = QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        if (folder == recentFolder)
            continue;
        QString problem = checkFolder(folder);
        const QString contributions = data + '/' + folder + "/contrib.log";
        if (problem.isEmpty() && QFile::exists(contributions))
            problem = checkListing(contributions, false);
        if (!problem.isEmpty())
            return problem;
    }
    QString problem = checkListing(data + '/' + recentFolder + "/log", true);
    if (!problem.isEmpty())
        return problem;

    for (auto it = revisions.cbegin(); it != revisions.cend(); ++it) {
        if (listedInContributions.value(it.key()) != 1)
            return "revision \"" + it.key().left(200) + "\" is listed "
                   + QString::number(listedInContributions.value(it.key()))
                   + " times in the contributions";
    }
    for (auto it = listedInContributions.cbegin(); it != listedInContributions.cend(); ++it) {
        if (!revisions.contains(it.key()))
            return "contribution \"" + it.key().left(200) + "\" is in no page log";
    }
    // The recent changes drop their oldest entries only: once they list a revision of a
    // page, they list every later one.
    for (auto it = pageLogKeys.cbegin(); it != pageLogKeys.cend(); ++it) {
        bool listed = false;
        for (const QString &key : it.value()) {
            if (listed && !inRecentChanges.contains(key))
                return it.key() + ": revision \"" + key.left(200) + "\" is missing from the recent changes";
            listed = listed || inRecentChanges.contains(key);
        }
    }
    return checkAcknowledged(acknowledged);
}

QString StoreCheck::checkAcknowledged(const QList<Acknowledged> &acknowledged) const
{
    QHash<QString, LoggedRevision> byMarker;
    static const QRegularExpression marker(QStringLiteral("#m\\d+-\\d+-\\d+#"));
    for (const LoggedRevision &revision : revisions) {
        const QRegularExpressionMatch match = marker.match(revision.comment);
        if (match.hasMatch())
            byMarker.insert(match.captured(), revision);
    }
    for (const Acknowledged &operation : acknowledged) {
        if (!byMarker.contains(operation.marker))
            return "acknowledged " + operation.marker + " is lost";
        if (operation.contentHash.isEmpty())
            continue;
        const LoggedRevision &revision = byMarker.value(operation.marker);
        const QString oldPath = data + '/' + revision.folder + '/' + revision.prefix + "old"
                                + QString::number(revision.revision);
        if (sha1Text(readWholeFile(oldPath)) != operation.contentHash)
            return "acknowledged commit " + operation.marker + " lost its content";
    }
    return QString();
}

} // namespace

class TestCrashConsistency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void consistentAfterKills();

private:
    void createAccounts();
    void connectClients();
    Request nextRequest(int client);
    Request commitRequest(int client);
    Request administratorRequest();
    QString nextMarker(int client);
    QByteArray randomContent();
    void sendWave(std::vector<Request> *inFlight);
    void receiveWave(std::vector<Request> &inFlight, int timeoutMs);
    void checkRestartedServer();

    quint64 seed = 0;
    QRandomGenerator random;
    std::unique_ptr<ServerProcess> server;
    std::vector<std::unique_ptr<FrameClient>> clients;   // the committers, then the administrator
    int roundCommitters = committers;
    QList<Acknowledged> acknowledged;
    int round = 0;
    int sequence = 0;
    int acknowledgedCommits = 0;
};

void TestCrashConsistency::initTestCase()
{
    const QByteArray given = qgetenv("TAVIK_CRASH_SEED");
    seed = given.isEmpty() ? QRandomGenerator::global()->generate64() : given.toULongLong();
    random.seed(quint32(seed ^ (seed >> 32)));
    qInfo("crash test seed: %llu (repeat with TAVIK_CRASH_SEED=%llu)", seed, seed);
}

void TestCrashConsistency::createAccounts()
{
    FrameClient client;
    QVERIFY(client.connectTo(server->port()));
    // The first account is the administrator (level 5).
    for (const auto &[name, password] : {std::pair{adminName, adminPassword},
                                         std::pair{authorName, authorPassword}}) {
        Message request(Message::createUser);
        request.setUser(name, password);
        QCOMPARE(client.ask(request).status, qint16(1));
    }
}

void TestCrashConsistency::connectClients()
{
    clients.clear();
    const bool crowd = random.bounded(3) == 0;
    roundCommitters = crowd ? crowdCommitters : committers;
    const int administrators = crowd ? 0 : 1;
    for (int i = 0; i < roundCommitters + administrators; ++i) {
        clients.push_back(std::make_unique<FrameClient>());
        QVERIFY(clients.back()->connectTo(server->port()));
    }
}

QString TestCrashConsistency::nextMarker(int client)
{
    return QStringLiteral("#m%1-%2-%3#").arg(round).arg(client).arg(++sequence);
}

// Mostly small pages, some of a few hundred kilobytes, a few of more than a megabyte: the
// longer a write lasts, the likelier a kill lands in it.
QByteArray TestCrashConsistency::randomContent()
{
    const quint32 kind = random.bounded(100);
    const int size = kind < 70 ? int(random.bounded(1, 500))
                     : kind < 95 ? int(random.bounded(10000, 300000))
                                 : int(random.bounded(1000000, 1500000));
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        content[i] = char('a' + random.bounded(26));
    return content;
}

Request TestCrashConsistency::commitRequest(int client)
{
    const QString article = articles.at(int(random.bounded(qsizetype(articles.size()))));
    const bool talk = random.bounded(4) == 0;
    Request request;
    request.expected.marker = nextMarker(client);
    const QByteArray content = randomContent();
    request.expected.contentHash = sha1Text(content);
    Message &message = request.message;
    message.type = Message::fileData;
    message.fileName = talk ? article + ">talk" : article;
    // Sometimes a long comment, whose log line takes a while to write.
    const int padding = random.bounded(5) == 0 ? int(random.bounded(1000, 4000)) : 0;
    message.comment = request.expected.marker + " change" + QString(padding, QLatin1Char('c'));
    message.fileBytes = content;
    if (client == 0)
        message.setUser(authorName, authorPassword);
    return request;
}

Request TestCrashConsistency::administratorRequest()
{
    const auto anyArticle = [&] { return articles.at(int(random.bounded(qsizetype(articles.size())))); };
    Request request;
    request.expected.marker = nextMarker(roundCommitters);
    Message &message = request.message;
    message.comment = request.expected.marker + " by the administrator";
    message.fileName = anyArticle();
    switch (random.bounded(5)) {
    case 0:
    case 1:
        message.type = Message::revertFile;
        message.revision = qint16(random.bounded(4));
        break;
    case 2:
        message.type = Message::renameFile;
        message.newFileName = anyArticle();
        break;
    case 3:
        message.type = Message::deleteFile;
        if (random.bounded(3) == 0)
            message.fileName += QStringLiteral(">talk");
        break;
    default:
        // Brings a deleted page back, so that its name can be deleted again.
        message.type = Message::renameFile;
        message.newFileName = message.fileName;
        message.fileName = QStringLiteral("trash/") + message.fileName;
        break;
    }
    message.setUser(adminName, adminPassword);
    return request;
}

Request TestCrashConsistency::nextRequest(int client)
{
    return client < roundCommitters ? commitRequest(client) : administratorRequest();
}

void TestCrashConsistency::sendWave(std::vector<Request> *inFlight)
{
    inFlight->clear();
    for (int client = 0; client < int(clients.size()); ++client) {
        inFlight->push_back(nextRequest(client));
        clients.at(size_t(client))->send(inFlight->back().message);
    }
}

// An answer that arrived acknowledges its request; after a kill, the ones that did not
// arrive acknowledge nothing.
void TestCrashConsistency::receiveWave(std::vector<Request> &inFlight, int timeoutMs)
{
    for (size_t client = 0; client < inFlight.size(); ++client) {
        const Message answer = clients.at(client)->receive(timeoutMs);
        const Message &sent = inFlight.at(client).message;
        const bool done = sent.type == Message::fileData ? answer.type == Message::fileReceived
                                                         : answer.type == sent.type
                                                               && answer.status == Message::done;
        if (!done)
            continue;
        acknowledged << inFlight.at(client).expected;
        if (sent.type == Message::fileData)
            ++acknowledgedCommits;
    }
}

void TestCrashConsistency::checkRestartedServer()
{
    const QString dataFolder = server->home() + QStringLiteral("/tavikServerData");
    StoreCheck check(dataFolder);
    const QString problem = check.run(acknowledged);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after kill %1 (seed %2): %3")
                                               .arg(round)
                                               .arg(seed)
                                               .arg(problem)));
    const QStringList staging = QDir(dataFolder).entryList({QStringLiteral("store.staging*")},
                                                           QDir::Files | QDir::Hidden);
    QVERIFY2(staging.isEmpty(), qPrintable(staging.join(QLatin1Char(' '))));

    FrameClient client;
    QVERIFY(client.connectTo(server->port()));
    Message askRecent(Message::askFile);
    askRecent.fileName = QStringLiteral("virtual/recent>log");
    const Message recent = client.ask(askRecent);
    QCOMPARE(recent.type, qint16(Message::fileData));
    QCOMPARE(recent.fileBytes,
             readWholeFile(dataFolder + '/' + sha1Text("virtual/recent") + QStringLiteral("/log")));

    Message askAll(Message::askFile);
    askAll.fileName = QStringLiteral("virtual/allpages");
    const Message all = client.ask(askAll);
    QCOMPARE(all.type, qint16(Message::fileData));
    static const QRegularExpression listed(QStringLiteral("\\* \\[\\[/(.*)\\]\\]"));
    QRegularExpressionMatchIterator names = listed.globalMatch(all.fileContent.isEmpty()
                                                                   ? QString::fromUtf8(all.fileBytes)
                                                                   : all.fileContent);
    while (names.hasNext()) {
        const QString name = names.next().captured(1);
        const QString folder = dataFolder + '/' + sha1Text(name.toUtf8());
        QVERIFY2(QFile::exists(folder + QStringLiteral("/main")), qPrintable(name));
    }
}

void TestCrashConsistency::consistentAfterKills()
{
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    createAccounts();
    if (QTest::currentTestFailed())
        return;

    std::vector<Request> inFlight;
    for (round = 1; round <= rounds; ++round) {
        connectClients();
        if (QTest::currentTestFailed())
            return;
        const quint32 wholeWaves = random.bounded(4);
        for (quint32 wave = 0; wave < wholeWaves; ++wave) {
            sendWave(&inFlight);
            receiveWave(inFlight, 20000);
        }
        // The kill lands anywhere in the last wave: while a frame arrives, while the store
        // writes, or after some answers went out.
        sendWave(&inFlight);
        QThread::usleep(random.bounded(20000));
        server->kill();
        receiveWave(inFlight, 100);

        QVERIFY2(server->start(), qPrintable(server->output()));
        checkRestartedServer();
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%d kills, %d acknowledged commits, %lld acknowledged operations", round - 1,
          acknowledgedCommits, qlonglong(acknowledged.size()));
    QVERIFY(acknowledgedCommits > 0);
}

QTEST_GUILESS_MAIN(TestCrashConsistency)
#include "tst_crashconsistency.moc"
