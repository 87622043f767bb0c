// Guards the bytes the server writes and sends: a fixed scenario against a real server
// must leave exactly the store listed in tests/server/data/store-snapshot.txt, and a few
// frames must keep their exact wire bytes.
//
// The listing names every folder and file of the server's data folder in path order, with
// its size and content (text line by line, anything else as hex). The parts that change
// from run to run are masked: the times in revision logs are written as <time>, and the
// random salt and the key of each stored password hash in the user file as <salt> and <key>.
//
// When the store differs, the test writes what it found to store-snapshot.actual.txt in the
// build folder (the failure message gives the path) for a diff against the expected file.
// After an intended change of the store, run the test once with TAVIK_UPDATE_SNAPSHOT=1 to
// rewrite the expected file, and review that file's diff before committing it.

#include "serverprocess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

const QString adminPassword = QStringLiteral("admin secret");
const QString annaPassword = QStringLiteral("anna secret");

QString sha1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// The pages the scenario touches, to name the page folders (the SHA-1 of the page name)
// in the listing.
const QStringList knownPages{
    "en/Wiki.html", "en/AllBytes.bin", "en/L.tvk", "en/create.html", "en/Fresh.html",
    "en/Draft.html", "en/Final.html", "en/Gone.html", "en/Refused.html", "trash/en/Gone.html",
    "trash/en/Wiki.html", "user/Anna", "user/Admin", "user/127.0.0.1", "virtual/recent",
    "protected/usersPasswords.txt"};

QString pageOfFolder(const QString &folder)
{
    for (const QString &page : knownPages) {
        if (sha1Text(page.toUtf8()) == folder)
            return page;
    }
    return QStringLiteral("?");
}

// Which field of a log entry is the time: page logs hold "revision time user comment",
// the recent changes and the contributions logs "page revision time user comment".
int timeFieldOfLog(const QString &relativePath)
{
    const QString folder = relativePath.section(QLatin1Char('/'), 0, 0);
    const QString file = relativePath.section(QLatin1Char('/'), 1);
    if (file == QLatin1String("contrib.log")
        || (file == QLatin1String("log") && folder == sha1Text("virtual/recent")))
        return 2;
    if (file == QLatin1String("log") || file.endsWith(QLatin1String(".log")))
        return 1;
    return -1;
}

// Times from the scenario's own run become <time>; anything else in that field is kept,
// so that a change of the log format shows in the listing.
struct TimeMask
{
    qint64 earliest = 0;
    qint64 latest = -1;

    QByteArray apply(const QString &relativePath, const QByteArray &content) const
    {
        const int field = timeFieldOfLog(relativePath);
        if (field < 0)
            return content;
        QList<QByteArray> lines = content.split('\n');
        // The revision file header and the name line come before the entries.
        for (qsizetype i = 3; i < lines.size(); ++i) {
            QList<QByteArray> fields = lines.at(i).split(' ');
            if (fields.size() <= field)
                continue;
            bool isNumber = false;
            const qint64 time = fields.at(field).toLongLong(&isNumber);
            if (isNumber && time >= earliest && time <= latest) {
                fields[field] = "<time>";
                lines[i] = fields.join(' ');
            }
        }
        return lines.join('\n');
    }
};

// Each account's hash has a random salt, so the salt and the key change from run to run;
// the name of the derivation and its iteration count are kept.
QByteArray withPasswordSaltsMasked(const QString &relativePath, const QByteArray &content)
{
    if (relativePath != sha1Text("protected/usersPasswords.txt") + QLatin1String("/main"))
        return content;
    static const QRegularExpression saltAndKey(
        QStringLiteral("^(\\S+ pbkdf2-sha256\\$\\d+\\$)[0-9a-f]+\\$[0-9a-f]+( )"),
        QRegularExpression::MultilineOption);
    return QString::fromUtf8(content)
        .replace(saltAndKey, QStringLiteral("\\1<salt>$<key>\\2"))
        .toUtf8();
}

// Text is shown line by line when every byte can be read back from the lines: UTF-8
// without control characters other than the line feed, and no line ending in blanks.
bool showsAsText(const QByteArray &content)
{
    if (QString::fromUtf8(content).toUtf8() != content)
        return false;
    for (const char c : content) {
        if ((uchar(c) < 0x20 && c != '\n') || c == 0x7f)
            return false;
    }
    for (const QByteArray &line : content.split('\n')) {
        if (line.endsWith(' ') || line.endsWith('\t'))
            return false;
    }
    return true;
}

QByteArray textLines(const QByteArray &content)
{
    QList<QByteArray> lines = content.split('\n');
    const bool endsWithLineFeed = content.endsWith('\n');
    if (endsWithLineFeed)
        lines.removeLast();
    QByteArray shown;
    for (const QByteArray &line : lines)
        shown += (line.isEmpty() ? QByteArray("  |") : "  | " + line) + '\n';
    if (!content.isEmpty() && !endsWithLineFeed)
        shown += "  (no line feed at the end)\n";
    return shown;
}

QByteArray hexLines(const QByteArray &content)
{
    QByteArray shown;
    for (qsizetype offset = 0; offset < content.size(); offset += 16) {
        shown += "  " + QByteArray::number(offset, 16).rightJustified(8, '0') + ' ';
        for (const char c : content.mid(offset, 16))
            shown += ' ' + QByteArray(1, c).toHex();
        shown += '\n';
    }
    return shown;
}

QByteArray fileEntry(const QString &relativePath, const QByteArray &content, const TimeMask &mask)
{
    const QByteArray shownContent =
        mask.apply(relativePath, withPasswordSaltsMasked(relativePath, content));
    const bool text = showsAsText(shownContent);
    QByteArray entry = "file " + relativePath.toUtf8() + "  " + QByteArray::number(content.size())
                       + (text ? " bytes, text\n" : " bytes, hex\n");
    return entry + (text ? textLines(shownContent) : hexLines(shownContent));
}

QByteArray storeListing(const QString &dataFolder, const TimeMask &mask)
{
    QStringList paths;
    QDirIterator walk(dataFolder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    // The search index is no part of the store: a cache of it in SQLite's own format,
    // made anew from the pages whenever it is missing.
    const QRegularExpression searchIndexFile(QStringLiteral("^search\\.sqlite(-wal|-shm|-journal)?$"));
    while (walk.hasNext()) {
        const QString path = QDir(dataFolder).relativeFilePath(walk.next());
        if (!searchIndexFile.match(path).hasMatch())
            paths << path;
    }
    paths.sort();

    QByteArray listing = "# Store snapshot of tst_storesnapshot; see the comment at the top of "
                         "tests/server/tst_storesnapshot.cpp.\n";
    for (const QString &path : paths) {
        const QString fullPath = dataFolder + QLatin1Char('/') + path;
        if (QFileInfo(fullPath).isDir()) {
            listing += "\nfolder " + path.toUtf8() + "/  [" + pageOfFolder(path).toUtf8() + "]\n";
            continue;
        }
        QFile file(fullPath);
        if (!file.open(QIODevice::ReadOnly))
            return "unreadable file " + path.toUtf8() + '\n';
        listing += fileEntry(path, file.readAll(), mask);
    }
    return listing;
}

// The first line where two listings part, for the failure message.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> expectedLines = expected.split('\n');
    const QList<QByteArray> actualLines = actual.split('\n');
    qsizetype line = 0;
    while (line < expectedLines.size() && line < actualLines.size()
           && expectedLines.at(line) == actualLines.at(line))
        ++line;
    return QStringLiteral("line %1: expected \"%2\", found \"%3\"")
        .arg(line + 1)
        .arg(QString::fromUtf8(expectedLines.value(line, "<end>")),
             QString::fromUtf8(actualLines.value(line, "<end>")));
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

Message asUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

Message commit(const QString &fileName, const QString &content, const QString &comment,
               const QString &baseHash = QString())
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.comment = comment;
    message.fileHash = baseHash;
    message.fileContent = content;
    return message;
}

Message pageOperation(qint16 type, const QString &fileName, const QString &comment)
{
    Message message(type);
    message.fileName = fileName;
    message.comment = comment;
    return message;
}

QString hashOf(const QString &content)
{
    return sha1Text(content.toUtf8());
}

const QString wikiRevision0 = QStringLiteral("= Wiki =\nFirst text.\n");
const QString wikiRevision1 = QStringLiteral("= Wiki =\nSecond text, grüße.\n");
const QString wikiRevision2 = QStringLiteral("= Wiki =\nThird text.\n\nWith a [[/en/L.tvk]] link.\n");
const QString creationTemplate = QStringLiteral("= New page =\n");

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes += char(value);
    return bytes;
}

} // namespace

class TestStoreSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeAfterScenario();
    void frames_data();
    void frames();

private:
    void runScenario();
    void refusedCommitsLeaveNothing();
    Message ask(const Message &message);
    Message askFrame(const QByteArray &frame);
    void compareWithExpected(const QByteArray &listing);

    std::unique_ptr<ServerProcess> server;
    TimeMask mask;
};

Message TestStoreSnapshot::ask(const Message &message)
{
    return askFrame(FrameClient::frame(message));
}

Message TestStoreSnapshot::askFrame(const QByteArray &frame)
{
    FrameClient client;
    if (!client.connectTo(server->port()))
        return Message(-1);
    client.sendRaw(frame);
    return client.receive();
}

void TestStoreSnapshot::storeAfterScenario()
{
    mask.earliest = QDateTime::currentSecsSinceEpoch();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));

    runScenario();
    if (QTest::currentTestFailed())
        return;
    refusedCommitsLeaveNothing();
    if (QTest::currentTestFailed())
        return;

    mask.latest = QDateTime::currentSecsSinceEpoch();
    const QString dataFolder = server->home() + QStringLiteral("/tavikServerData");
    const QByteArray listing = storeListing(dataFolder, mask);
    QVERIFY2(!listing.contains(server->home().toUtf8()), "the store holds the data folder's path");
    compareWithExpected(listing);
}

void TestStoreSnapshot::runScenario()
{
    const auto createUser = [&](const QString &user, const QString &password) {
        Message request(Message::createUser);
        request.setUser(user, password);
        return ask(request).status;
    };
    // The first account is the administrator (level 5), the next ones start at level 1.
    QCOMPARE(createUser("Admin", adminPassword), qint16(Message::done));
    QCOMPARE(createUser("Anna", annaPassword), qint16(Message::done));

    const auto committed = [&](const Message &request) { return ask(request).type; };
    const qint16 received = Message::fileReceived;
    // A page with three revisions from an address, a user (under a name with the leading
    // slash) and the administrator, each based on the one before.
    QCOMPARE(committed(commit("en/Wiki.html", wikiRevision0, "created")), received);
    QCOMPARE(committed(asUser(commit("/en/Wiki.html", wikiRevision1, "second", hashOf(wikiRevision0)),
                              "Anna", annaPassword)),
             received);
    QCOMPARE(committed(asUser(commit("en/Wiki.html", wikiRevision2, "third", hashOf(wikiRevision1)),
                              "Admin", adminPassword)),
             received);
    QCOMPARE(committed(commit("en/Wiki.html>talk", "Is this right?\n", "question")), received);
    QCOMPARE(committed(asUser(commit("en/Wiki.html>meta", "author=Anna\n", "meta"), "Anna",
                              annaPassword)),
             received);

    // Content that is no text travels as raw bytes after the commit's fields.
    const QByteArray fields =
        FrameClient::frame(asUser(commit("en/AllBytes.bin", QString(), "all bytes"), "Anna",
                                  annaPassword))
            .mid(8);
    QCOMPARE(askFrame(FrameClient::rawFrame(0x00011106, fields + allByteValues())).type, received);

    QCOMPARE(committed(asUser(commit("en/L.tvk", "[Tavik File]\n0\n-1000]0.2]]]]]\n", "a level"),
                              "Anna", annaPassword)),
             received);
    QCOMPARE(committed(asUser(commit("user/Anna", "I am Anna.\n", "about me"), "Anna", annaPassword)),
             received);

    // The administrator raises Anna to level 3, enough to rename and delete.
    QCOMPARE(committed(asUser(commit("value/user/Anna/rights", "3", "rights"), "Admin", adminPassword)),
             received);

    // A new page based on its creation template.
    QCOMPARE(committed(asUser(commit("en/create.html", creationTemplate, "template"), "Admin",
                              adminPassword)),
             received);
    QCOMPARE(committed(commit("en/Fresh.html", "Fresh.\n", "from the template", hashOf(creationTemplate))),
             received);

    QCOMPARE(committed(commit("en/Draft.html", "Draft.\n", "draft")), received);
    Message rename = pageOperation(Message::renameFile, "en/Draft.html", "final name");
    rename.newFileName = "en/Final.html";
    Message answer = ask(asUser(rename, "Anna", annaPassword));
    QCOMPARE(answer.type, qint16(Message::renameFile));
    QCOMPARE(answer.status, qint16(Message::done));

    // An article takes its talk page to the trash; a talk page deleted alone leaves its article.
    QCOMPARE(committed(commit("en/Gone.html", "Soon gone.\n", "doomed")), received);
    QCOMPARE(committed(commit("en/Gone.html>talk", "Delete it?\n", "asking")), received);
    answer = ask(asUser(pageOperation(Message::deleteFile, "en/Gone.html", "obsolete"), "Anna",
                        annaPassword));
    QCOMPARE(answer.type, qint16(Message::deleteFile));
    QCOMPARE(answer.status, qint16(Message::done));
    answer = ask(asUser(pageOperation(Message::deleteFile, "en/Wiki.html>talk", "off topic"), "Admin",
                        adminPassword));
    QCOMPARE(answer.type, qint16(Message::deleteFile));
    QCOMPARE(answer.status, qint16(Message::done));

    Message revert = pageOperation(Message::revertFile, "en/Wiki.html", "back to the start");
    revert.revision = 0;
    answer = ask(revert);
    QCOMPARE(answer.type, qint16(Message::revertFile));
    QCOMPARE(answer.status, qint16(Message::done));
}

// Commits on an outdated base are refused without a trace: not a file, folder or log
// entry changes.
void TestStoreSnapshot::refusedCommitsLeaveNothing()
{
    const QString dataFolder = server->home() + QStringLiteral("/tavikServerData");
    const TimeMask noMask;
    const QByteArray before = storeListing(dataFolder, noMask);
    QCOMPARE(ask(commit("en/Wiki.html", "stale edit", "stale", hashOf(wikiRevision1))).type,
             qint16(Message::writingForbidden));
    QCOMPARE(ask(commit("en/Refused.html", "no base", "refused", hashOf("not the template"))).type,
             qint16(Message::writingForbidden));
    const QByteArray after = storeListing(dataFolder, noMask);
    QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
}

void TestStoreSnapshot::compareWithExpected(const QByteArray &listing)
{
    const QString expectedPath = QStringLiteral(STORE_SNAPSHOT_EXPECTED);
    const QString actualPath = QStringLiteral(STORE_SNAPSHOT_ACTUAL);
    if (qEnvironmentVariableIntValue("TAVIK_UPDATE_SNAPSHOT") == 1) {
        QVERIFY2(writeFile(expectedPath, listing), qPrintable(expectedPath));
        QFile::remove(actualPath);
        qInfo("Rewrote %s", qPrintable(expectedPath));
        return;
    }
    QFile expectedFile(expectedPath);
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly), qPrintable(expectedPath));
    const QByteArray expected = expectedFile.readAll();
    if (listing == expected) {
        QFile::remove(actualPath);
        return;
    }
    QVERIFY2(writeFile(actualPath, listing), qPrintable(actualPath));
    QFAIL(qPrintable(QStringLiteral("The store differs from the snapshot at %1\n"
                                    "   diff -u %2 %3")
                         .arg(firstDifference(expected, listing), expectedPath, actualPath)));
}

void TestStoreSnapshot::frames_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QByteArray>("expected");
    // Every frame: magic, length of what follows, frame status 0, then the message:
    // whether a user header follows, the user's name and password hash, type, status, body.
    // A text is its length in bytes (ffffffff when null) and UTF-16 big-endian.

    QTest::newRow("fileData commit with content")
        << commit("en/Wiki.html", "Grüße\n", "typo", "0123456789abcdef0123456789abcdef01234567")
        << QByteArray::fromHex(
               "00011106" "0000008b" "0000"
               "00" "0004" "0000"                                             // anonymous
               "00000018" "0065006e002f00570069006b0069002e00680074006d006c"  // en/Wiki.html
               "00000008" "007400790070006f"                                  // typo
               "00000050"                                                     // the base hash
               "00300031003200330034003500360037003800390061006200630064006500660030003100320033"
               "00340035003600370038003900610062006300640065006600300031003200330034003500360037"
               "4772c3bcc39f650a");  // the content in UTF-8, no length: it runs to the frame's end

    Message askHashes(Message::askFileHash);
    askHashes.fileNames = QStringList{"en/A", "en/A>talk"};
    QTest::newRow("askFileHash request")
        << askHashes
        << QByteArray::fromHex(
               "00011106" "0000002d" "0000"
               "00" "0001" "0000"
               "00000002"                                           // two names
               "00000008" "0065006e002f0041"                        // en/A
               "00000012" "0065006e002f0041003e00740061006c006b");  // en/A>talk

    Message hashList(Message::fileHashList);
    hashList.fileNames = QStringList{"en/A", "en/B", "virtual/status"};
    hashList.fileHashes = QStringList{"notFound", QString(), "notFixed"};
    QTest::newRow("fileHashList answer")
        << hashList
        << QByteArray::fromHex(
               "00011106" "00000073" "0000"
               "00" "0002" "0000"
               "00000003"                                                          // three names
               "00000008" "0065006e002f0041"                                       // en/A
               "00000008" "0065006e002f0042"                                       // en/B
               "0000001c" "007600690072007400750061006c002f007300740061007400750073"  // virtual/status
               "00000003"                                                          // three hashes
               "00000010" "006e006f00740046006f0075006e0064"                       // notFound
               "ffffffff"                                                          // a null text
               "00000010" "006e006f007400460069007800650064");                     // notFixed

    QTest::newRow("deleteFile request with comment")
        << pageOperation(Message::deleteFile, "en/A>talk", "off topic")
        << QByteArray::fromHex(
               "00011106" "00000033" "0000"
               "00" "000a" "0000"
               "00000012" "0065006e002f0041003e00740061006c006b"    // en/A>talk
               "00000012" "006f0066006600200074006f007000690063");  // off topic

    Message createAnna(Message::createUser);
    createAnna.setUser("Anna", annaPassword);
    QTest::newRow("createUser request")
        << createAnna
        << QByteArray::fromHex(
               "00011106" "000000bb" "0000"
               "01" "00000008" "0041006e006e0061"  // a user header: Anna
               "00000050"                          // and the SHA-1 of her password
               "00300063006200300062003500630031003000390062006500340035006500390066003500390037"
               "00630062003200640066006100380064003300620035006600640038003100340037006500330066"
               "000d" "0000"
               "00000050"                          // the same hash as the body
               "00300063006200300062003500630031003000390062006500340035006500390066003500390037"
               "00630062003200640066006100380064003300620035006600640038003100340037006500330066");
}

void TestStoreSnapshot::frames()
{
    QFETCH(Message, message);
    QFETCH(QByteArray, expected);
    const QByteArray actual = FrameClient::frame(message);
    QVERIFY2(actual == expected, qPrintable("found " + actual.toHex()));
}

QTEST_GUILESS_MAIN(TestStoreSnapshot)
#include "tst_storesnapshot.moc"
