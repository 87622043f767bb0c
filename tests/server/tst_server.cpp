/*
 * Runs a real server process in a temporary home and talks to it over its network port, comparing
 * answers, stored files and log lines with fixed expectations. Most checks go through ask, which
 * opens a new connection for one message and leaves received pages in the client cache, where the
 * tests read them back. Other checks read the server's store directly or send hand-built frames.
 * The server and its store are shared by the tests and Qt Test runs them in declaration order, so
 * later ones rely on earlier ones: the accounts Admin and Anna come from accounts, and the page
 * list test expects pages left by the two companion tests.
 */
#include "serverprocess.h"

#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testengine.h"
#include "testfiles.h"

#include <QtTest>

#include <memory>

namespace {

// Builds a message with no user set, which the server treats as anonymous. The name may be left
// out for account requests, which carry only a user and password.
Message request(qint16 type, const QString &fileName = QString())
{
    Message message(type);
    message.fileName = fileName;
    return message;
}

// Works on its own copy of the message, so a test can send the same request first anonymously and
// then as several users; pageOperations does this with its rename and delete requests.
Message asUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

// The hash is that of the text the edit was based on. When it is left out, the server accepts the
// commit even over an existing page, as pageOperations shows by committing r0, r1 and r2 in a row.
Message commitMessage(const QString &fileName, const QString &content, const QString &hash = QString())
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.comment = QStringLiteral("test commit");
    message.fileContent = content;
    message.fileHash = hash;
    return message;
}

// The comment is not just filler: companionDeleteLeavesArticle expects "because" at the end of the
// log line that the delete writes.
Message pageOperation(qint16 type, const QString &fileName)
{
    Message message(type);
    message.fileName = fileName;
    message.comment = QStringLiteral("because");
    return message;
}

} // namespace

// Slots ending in _data are not tests themselves; Qt Test calls them to get the rows for the slot
// of the same name, which then runs once per row. Moving a slot changes which accounts and pages
// exist when it runs.
class TestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void anonymousAskFileFrame();
    void frameInPieces();
    void frameSizeLimit();
    void protocolViolationsClose_data();
    void protocolViolationsClose();
    void accounts();
    void hashAnswers();
    void generatedPages();
    void creationTemplates_data();
    void creationTemplates();
    void commitsToTemplatePages();
    void commitsAndHashes();
    void readRights();
    void valuePages();
    void pageOperations();
    void companionDeleteLeavesArticle();
    void articleDeleteTakesCompanions();
    void everyDeleteKeepsItsCopy_data();
    void everyDeleteKeepsItsCopy();
    void allPagesListsOnlyServedPages();
    void unknownTypesGetNoAnswer();
    void masterServerAnswersAlike();
    void secondServerTakesAnotherPort();

private:
    // Needs a running server. Pages received land in the shared cache, so a later fetch of the
    // same name replaces the earlier copy.
    Message ask(const Message &message);
    QString fetched(const QString &name);
    QByteArray storedPage(const QString &name) const;
    QStringList hashesAsAdmin(const QStringList &names);

    // Declared before the cache and the server, so it is destroyed after both of them.
    std::unique_ptr<TemporaryHome> home;
    TemporaryStore cache{StoreRole::Client};
    std::unique_ptr<ServerProcess> server;
    TestEngine engine;
    // Set by accounts when it registers Admin; requests sent as Admin before that slot has run
    // cannot succeed.
    const QString adminPassword = QStringLiteral("admin secret");
    const QString annaPassword = QStringLiteral("anna secret");
};

// A skip here skips the whole test class. The home has to be prepared before the server starts in
// it, and every later test needs the port of this process.
void TestServer::initTestCase()
{
    if (!TestEngine::unavailable().isEmpty())
        QSKIP(qPrintable(TestEngine::unavailable()));
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY(engine.prepareServerHome(server->home()));
    QVERIFY2(server->start(), qPrintable(server->output()));
    // With a database store the server prints one extra line ahead of its usual greeting. The
    // check uses startsWith, so any other output before the greeting fails the test.
    const QString searchLine = TestEngine::onDatabase() ? "search index: off with a database store\n" : "";
    QVERIFY2(server->output().startsWith(searchLine + "The server is running on\nIP: "),
             qPrintable(server->output()));
}

// Opens a connection for each message, so no login or leftover bytes carry over from one request
// to the next. If the connection fails, the type -1 comes back, which equals none of the types the
// tests expect, and the caller's comparison fails.
Message TestServer::ask(const Message &message)
{
    FrameClient client(*cache);
    if (!client.connectTo(server->port()))
        return Message(-1);
    return client.ask(message);
}

// Asks a page anonymously and returns what was stored in the local cache.
QString TestServer::fetched(const QString &name)
{
    // A marker instead of an empty string keeps a missing page apart from a page whose content is
    // empty.
    if (ask(request(Message::askFile, name)).type != Message::fileData)
        return QStringLiteral("<not found>");
    return QString::fromUtf8(readWholeFile(cache->localPath(name)));
}

// Reads the store behind the server's back, so it also reaches pages that the server refuses to
// serve. The folder is the SHA-1 of the page name, and the name must be given without a leading
// slash, as the hash would differ otherwise.
QByteArray TestServer::storedPage(const QString &name) const
{
    return TestEngine::storedFile(server->home(), sha1Hex(name) + "/main");
}

// Asks as Admin because trash pages are answered with "notFound" for anonymous users, as
// hashAnswers shows. The result is in the order of the names; a page that does not exist gives an
// empty string.
QStringList TestServer::hashesAsAdmin(const QStringList &names)
{
    Message hashes(Message::askFileHash);
    hashes.fileNames = names;
    return ask(asUser(hashes, "Admin", adminPassword)).fileHashes;
}

// Pins the byte layout against a literal frame, so a change made alike in client and server code
// still shows up here. The same literal bytes are then sent to the server, which must understand
// them.
void TestServer::anonymousAskFileFrame()
{
    // The second group is the length of what follows the first 8 bytes: 0x13 is 19, and 19 + 8 =
    // 27 bytes in all. The 8 near the end is the byte length of the name, four characters of two
    // bytes each in big-endian order.
    const QByteArray expected = QByteArray::fromHex(
        "00011106" "00000013" "0000" "00" "0003" "0000" "00000008" "0065006e002f0041");
    QCOMPARE(expected.size(), 27);
    QCOMPARE(FrameClient::frame(request(Message::askFile, "en/A")), expected);

    FrameClient client;
    QVERIFY(client.connectTo(server->port()));
    client.sendRaw(expected);
    const Message answer = client.receive();
    QCOMPARE(answer.type, qint16(Message::fileNotFound));
    QCOMPARE(answer.fileName, QString("en/A"));
}

// The server has to collect a frame that comes in parts and must not act on it before it is
// complete.
void TestServer::frameInPieces()
{
    const QByteArray bytes = FrameClient::frame(request(Message::askFile, "virtual/status"));
    FrameClient client(*cache);
    QVERIFY(client.connectTo(server->port()));
    // The cuts fall after the magic number, after the length and 5 bytes into the body, so header
    // and body are both split.
    client.sendRaw(bytes.left(4));
    client.sendRaw(bytes.mid(4, 4));
    client.sendRaw(bytes.mid(8, 5));
    client.sendRaw(bytes.mid(13));
    const Message answer = client.receive();
    QCOMPARE(answer.type, qint16(Message::fileData));
    // A client that was given a store writes the page there and leaves the message's content
    // empty, so the text is checked in the cache.
    QVERIFY(answer.fileContent.isEmpty());
    QVERIFY(readWholeFile(cache->localPath("virtual/status")).startsWith("== OS Server status =="));
    // A second request on the same connection gets its own answer, nothing left over.
    const Message second = client.ask(request(Message::askFile, "en/Nothing"));
    QCOMPARE(second.type, qint16(Message::fileNotFound));
    QCOMPARE(second.fileName, QString("en/Nothing"));
}

// Checks both sides of the limit: a frame with a length field of 3200000 is stored, one with
// 3200001 gets its connection closed.
void TestServer::frameSizeLimit()
{
    const QByteArray emptyCommit = FrameClient::frame(commitMessage("en/Big", QString()));
    const int headerAndFields = emptyCommit.size();
    // Pads the content until the length field holds exactly the given value. That field leaves out
    // the first 8 bytes, so for 3200000 the frame has 3200008 bytes, and the content gets what
    // remains after the size of the same commit with empty content. This works because each 'x'
    // takes one byte in the frame.
    const auto commitOfLength = [&](quint32 length) {
        const QByteArray content(int(length + 8) - headerAndFields, 'x');
        return FrameClient::frame(commitMessage("en/Big", QString::fromLatin1(content)));
    };

    FrameClient accepted;
    QVERIFY(accepted.connectTo(server->port()));
    const QByteArray largest = commitOfLength(3200000);
    QCOMPARE(largest.size(), 3200008);
    accepted.sendRaw(largest);
    QCOMPARE(accepted.receive(30000).type, qint16(Message::fileReceived));
    QCOMPARE(storedPage("en/Big").size(), qint64(3200000 + 8 - headerAndFields));

    FrameClient refused;
    QVERIFY(refused.connectTo(server->port()));
    refused.sendRaw(commitOfLength(3200001));
    QVERIFY(refused.waitForClosed(30000));
    // After the refusal a new connection is still served, so only the offending one was dropped.
    QCOMPARE(ask(request(Message::askFile, "en/Other")).type, qint16(Message::fileNotFound));
}

void TestServer::protocolViolationsClose_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Cuts off the 8 bytes of magic number and length, leaving a valid body that can be put behind
    // a wrong magic number.
    const QByteArray askBody = FrameClient::frame(request(Message::askFile, "en/A")).mid(8);
    QTest::newRow("bad magic") << FrameClient::rawFrame(0x00011107, askBody);
    QTest::newRow("frame status 1") << FrameClient::frame(request(Message::askFile, "en/A"), 1);
    // A page request with credentials that are not accepted closes the connection, while a failed
    // authenticateUser in accounts gets a regular answer with the status failed.
    QTest::newRow("wrong password")
        << FrameClient::frame(asUser(request(Message::askFile, "en/A"), "Admin", "wrong"));
    QTest::newRow("unknown user")
        << FrameClient::frame(asUser(request(Message::askFile, "en/A"), "Nobody", "x"));
    // The name claims 0x3e8, that is 1000 bytes, but only 2 follow. The server must check the
    // claimed length against the bytes it has.
    QTest::newRow("name longer than frame")
        << FrameClient::rawFrame(0x00011106, QByteArray::fromHex("0000" "00" "0003" "0000" "000003e8" "0041"));
    // The size has to be passed, because a QByteArray built from "\0" alone would stop at the zero
    // byte and be empty.
    QTest::newRow("no frame status") << FrameClient::rawFrame(0x00011106, QByteArray("\0", 1));
}

// Each row sends one bad frame and expects a close instead of an answer. The last request uses a
// new connection to show that the server itself survived.
void TestServer::protocolViolationsClose()
{
    QFETCH(QByteArray, bytes);
    FrameClient client;
    QVERIFY(client.connectTo(server->port()));
    client.sendRaw(bytes);
    QVERIFY(client.waitForClosed());
    QCOMPARE(ask(request(Message::askFile, "en/StillServing")).type, qint16(Message::fileNotFound));
}

// Registers the accounts that the later tests log in with, so it has to run before them. Admin is
// registered first and ends up with rights 5, Anna after it with 1; a name nobody registered reads
// as 0.
void TestServer::accounts()
{
    const auto create = [&](const QString &user, const QString &password) {
        return ask(asUser(request(Message::createUser), user, password));
    };
    Message answer = create("Admin", adminPassword);
    QCOMPARE(answer.type, qint16(Message::createUser));
    QCOMPARE(answer.status, qint16(Message::done));
    QCOMPARE(answer.comment, QString("Admin"));
    QCOMPARE(create("Anna", annaPassword).status, qint16(Message::done));
    QCOMPARE(create("Anna", "other").status, qint16(Message::alreadyExists));
    // A user name with a space is refused, and so is a request without any user, both with failed
    // rather than alreadyExists.
    QCOMPARE(create("john smith", "pw").status, qint16(Message::failed));
    QCOMPARE(ask(request(Message::createUser)).status, qint16(Message::failed));

    QCOMPARE(fetched("value/user/Admin/rights"), QString("5"));
    QCOMPARE(fetched("value/user/Anna/rights"), QString("1"));
    QCOMPARE(fetched("value/user/Nobody/rights"), QString("0"));

    const auto login = [&](const QString &user, const QString &password) {
        return ask(asUser(request(Message::authenticateUser), user, password));
    };
    answer = login("Anna", annaPassword);
    QCOMPARE(answer.type, qint16(Message::authenticateUser));
    QCOMPARE(answer.status, qint16(Message::done));
    QCOMPARE(answer.comment, QString("Anna"));
    QCOMPARE(login("Anna", adminPassword).status, qint16(Message::failed));
    QCOMPARE(login("Nobody", annaPassword).status, qint16(Message::failed));

    // The user file is read from the store because the server does not serve it, not even to
    // Admin. It must not hold the bare SHA-1 of the password.
    const QByteArray userFile = storedPage("protected/usersPasswords.txt");
    QVERIFY(userFile.startsWith("[Tavik User File]\n0\nAdmin "));
    QVERIFY(!userFile.contains(sha1Hex(adminPassword).toLatin1()));
    QVERIFY(!server->output().contains("Orange"));
}

// One request covers the different kinds of answer. Generated and value pages give "notFixed",
// even for an unregistered user, since their content has no lasting hash. A missing page gives an
// empty string. Pages the sender may not read and the unknown suffix ">foo" give "notFound".
void TestServer::hashAnswers()
{
    QCOMPARE(ask(commitMessage("en/Hashed", "some text")).type, qint16(Message::fileReceived));
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"/virtual/status", "virtual/allpages", "value/user/X/rights",
                                   "en/Missing", "/en/Hashed", "protected/usersPasswords.txt",
                                   "trash/en/Hashed", "en/A>foo"};
    const Message answer = ask(hashes);
    QCOMPARE(answer.type, qint16(Message::fileHashList));
    // The names come back as they were sent, with or without the leading slash, so a client can
    // match hashes to its own list.
    QCOMPARE(answer.fileNames, hashes.fileNames);
    QCOMPARE(answer.fileHashes, (QStringList{"notFixed", "notFixed", "notFixed", "",
                                             sha1HexOfBytes("some text"), "notFound", "notFound",
                                             "notFound"}));
}

void TestServer::generatedPages()
{
    const Message status = ask(request(Message::askFile, "virtual/status"));
    QCOMPARE(status.type, qint16(Message::fileData));
    const QString page = QString::fromUtf8(readWholeFile(cache->localPath("virtual/status")));
    // The expected start of the uptime holds only in the server's first hour, which is why the
    // rest of the line is left open.
    QVERIFY2(page.startsWith("== OS Server status ==\n\nLinux platform\n== Tavik Server status ==\n"
                             "Uptime: 0 days 0:"), qPrintable(page));
    // Both byte counters must be above zero, as earlier requests have already passed through this
    // server. The pattern ends at the end of the page, so nothing may follow the user count.
    QVERIFY(page.contains(QRegularExpression("\nReceived bytes during uptime: [1-9]\\d*\n"
                                             "Sent bytes during uptime: [1-9]\\d*\n"
                                             "Registered users:\\d+\n$")));

    QCOMPARE(ask(commitMessage("en/Listed", "x")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(commitMessage("en/Listed>talk", "x")).type, qint16(Message::fileReceived));
    // Asked with a leading slash but read from the cache without one: both spellings lead to the
    // same cached file.
    QCOMPARE(ask(request(Message::askFile, "/virtual/allpages")).type, qint16(Message::fileData));
    const QString list = QString::fromUtf8(readWholeFile(cache->localPath("virtual/allpages")));
    QVERIFY(list.startsWith("== List of all pages ==\n"));
    QVERIFY(list.contains("* [[/en/Listed]]\n"));
    // The talk page was just committed and the user file has existed since accounts, so their
    // absence shows that the list filters them out.
    QVERIFY(!list.contains("talk"));
    QVERIFY(!list.contains("protected/"));
    QVERIFY(!list.contains("virtual/"));
}

void TestServer::creationTemplates_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("content");  // empty: fileNotFound
    QTest::newRow("language template") << "en/Page.html" << "english template";
    QTest::newRow("fallback template") << "fr/Page.html" << "general template";
    QTest::newRow("talk") << "en/Page>talk" << "english template";
    QTest::newRow("meta") << "en/pic.png>meta" << "meta template";
    QTest::newRow("level") << "/en/Level.tvk" << "[Tavik File]\n0\n";
    QTest::newRow("no extension") << "en/Page" << "";
    QTest::newRow("language file") << "lang/tavik.html" << "";
    QTest::newRow("trash") << "trash/en/Page.html" << "";
    QTest::newRow("log") << "en/Page.html>log" << "";
    QTest::newRow("old revision") << "en/Page.html>old0" << "";
}

void TestServer::creationTemplates()
{
    QFETCH(QString, asked);
    QFETCH(QString, content);
    // The function runs once per row, but the templates need to be committed only once. The flag
    // is set after the loop, so if a commit fails, QCOMPARE leaves the function early and the next
    // row tries again. Committing here rather than in another slot also lets a single row run
    // alone.
    static bool templatesCommitted = false;
    if (!templatesCommitted) {
        for (const auto &[name, text] : QList<QPair<QString, QString>>{
                 {"en/create.html", "english template"}, {"create.html", "general template"},
                 {"en/create>meta", "meta template"}, {"en/create.tvk", "[Tavik File]\n0\n"}})
            QCOMPARE(ask(commitMessage(name, text)).type, qint16(Message::fileReceived));
        templatesCommitted = true;
    }
    const Message answer = ask(request(Message::askFile, asked));
    QCOMPARE(answer.fileName, asked);
    if (content.isEmpty()) {
        QCOMPARE(answer.type, qint16(Message::fileNotFound));
        return;
    }
    QCOMPARE(answer.type, qint16(Message::fileData));
    QCOMPARE(QString::fromUtf8(readWholeFile(cache->localPath(asked))), content);
}

// A client that was shown a template sends the template's hash with its first commit, so the
// server must compare it with the template as long as the page does not exist. A different hash is
// refused, and so is a template hash for a name without a template, such as en/NoTemplate.
void TestServer::commitsToTemplatePages()
{
    QCOMPARE(ask(commitMessage("en/create.html", "english template")).type, qint16(Message::fileReceived));
    const QString templateHash = sha1HexOfBytes("english template");
    QCOMPARE(ask(commitMessage("en/Fresh.html", "new page", templateHash)).type,
             qint16(Message::fileReceived));
    QCOMPARE(storedPage("en/Fresh.html"), QByteArray("new page"));
    // Once the page exists, the template's hash no longer matches it.
    QCOMPARE(ask(commitMessage("en/Fresh.html", "stale edit", templateHash)).type,
             qint16(Message::writingForbidden));
    QCOMPARE(ask(commitMessage("en/Other.html", "x", sha1HexOfBytes("something else"))).type,
             qint16(Message::writingForbidden));
    QCOMPARE(ask(commitMessage("en/NoTemplate", "x", templateHash)).type,
             qint16(Message::writingForbidden));
    // Starts as true so that the check passes only if storedFile reports the file as absent.
    bool stored = true;
    TestEngine::storedFile(server->home(), sha1Hex("en/NoTemplate") + "/main", &stored);
    QVERIFY(!stored);
}

// The hash guards against overwriting somebody else's edit. "two" is based on "one" and is
// accepted; "three" is also based on "one", but the page holds "two" by then, so it is refused and
// "two" stays.
void TestServer::commitsAndHashes()
{
    QCOMPARE(ask(commitMessage("en/Edited", "one")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(commitMessage("en/Edited", "two", sha1HexOfBytes("one"))).type,
             qint16(Message::fileReceived));
    QCOMPARE(ask(commitMessage("en/Edited", "three", sha1HexOfBytes("one"))).type,
             qint16(Message::writingForbidden));
    QCOMPARE(storedPage("en/Edited"), QByteArray("two"));
    // Generated pages, the protected area and names with a space cannot be written, even without a
    // hash that could conflict.
    QCOMPARE(ask(commitMessage("virtual/status", "x")).type, qint16(Message::writingForbidden));
    QCOMPARE(ask(commitMessage("protected/usersPasswords.txt", "x")).type,
             qint16(Message::writingForbidden));
    QCOMPARE(ask(commitMessage("en/With space", "x")).type, qint16(Message::writingForbidden));

    // Anonymous commits are logged under the sender's address, user commits under the name.
    QCOMPARE(ask(asUser(commitMessage("user/Anna", "about me"), "Anna", annaPassword)).type,
             qint16(Message::fileReceived));
    const QByteArray recent = TestEngine::storedFile(server->home(), sha1Hex("virtual/recent") + "/log");
    // Revisions count from 0, so the 1 belongs to the second commit, "two".
    QVERIFY(recent.contains("en/Edited 1 "));
    QVERIFY(recent.contains(" 127.0.0.1 test commit\n"));
    QVERIFY(recent.contains(" Anna test commit\n"));
    // Anna may write her own user page but not that of Admin.
    QCOMPARE(ask(asUser(commitMessage("user/Admin", "not mine"), "Anna", annaPassword)).type,
             qint16(Message::writingForbidden));
}

// A page the sender may not read is answered with fileNotFound, just like a missing one. Trash is
// open to Admin but not to Anna, the protected area is closed to Admin too, and a name with ".."
// does not lead into it.
void TestServer::readRights()
{
    QCOMPARE(ask(commitMessage("en/Trashed", "bye")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(asUser(pageOperation(Message::deleteFile, "en/Trashed"), "Admin", adminPassword)).status,
             qint16(Message::done));
    QCOMPARE(ask(asUser(request(Message::askFile, "trash/en/Trashed"), "Anna", annaPassword)).type,
             qint16(Message::fileNotFound));
    QCOMPARE(ask(asUser(request(Message::askFile, "trash/en/Trashed"), "Admin", adminPassword)).type,
             qint16(Message::fileData));
    QCOMPARE(ask(asUser(request(Message::askFile, "protected/usersPasswords.txt"), "Admin", adminPassword)).type,
             qint16(Message::fileNotFound));
    QCOMPARE(ask(request(Message::askFile, "en/../protected/usersPasswords.txt")).type,
             qint16(Message::fileNotFound));
}

// A commit to this page changes the user's rights instead of storing a text. Refusals come as
// writingFailed, not as the writingForbidden of ordinary pages. Admin can give Carl level 2, but
// not 5, the level Admin has.
void TestServer::valuePages()
{
    QCOMPARE(ask(asUser(request(Message::createUser), "Carl", "carl secret")).status, qint16(Message::done));
    QCOMPARE(ask(asUser(commitMessage("value/user/Carl/rights", "3"), "Anna", annaPassword)).type,
             qint16(Message::writingFailed));
    QCOMPARE(ask(asUser(commitMessage("/value/user/Carl/rights", "2"), "Admin", adminPassword)).type,
             qint16(Message::fileReceived));
    QCOMPARE(fetched("value/user/Carl/rights"), QString("2"));
    QCOMPARE(ask(asUser(commitMessage("value/user/Carl/rights", "5"), "Admin", adminPassword)).type,
             qint16(Message::writingFailed));
    QCOMPARE(ask(commitMessage("value/user/Carl/rights", "0")).type, qint16(Message::writingFailed));
}

// Runs one page through revert, rename and two deletes; each step needs the state left by the one
// before.
void TestServer::pageOperations()
{
    for (const char *content : {"r0", "r1", "r2"})
        QCOMPARE(ask(commitMessage("en/Ops", content)).type, qint16(Message::fileReceived));

    Message revert = pageOperation(Message::revertFile, "en/Ops");
    // Revisions 0 to 2 hold r0, r1 and r2, so going back to 1 makes r1 the current text. Revision
    // 9 does not exist and gives the status failed, while a missing page changes the type of the
    // answer to fileNotFound.
    revert.revision = 1;
    Message answer = ask(revert);
    QCOMPARE(answer.type, qint16(Message::revertFile));
    QCOMPARE(answer.status, qint16(Message::done));
    QCOMPARE(answer.fileName, QString("en/Ops"));
    QCOMPARE(storedPage("en/Ops"), QByteArray("r1"));
    revert.revision = 9;
    QCOMPARE(ask(revert).status, qint16(Message::failed));
    revert.fileName = "en/NoSuchPage";
    answer = ask(revert);
    QCOMPARE(answer.type, qint16(Message::fileNotFound));
    QCOMPARE(answer.fileName, QString("en/NoSuchPage"));

    Message rename = pageOperation(Message::renameFile, "en/Ops");
    rename.newFileName = "en/Renamed";
    QCOMPARE(ask(rename).status, qint16(Message::failed));  // level 0 may not rename
    answer = ask(asUser(rename, "Admin", adminPassword));
    QCOMPARE(answer.type, qint16(Message::renameFile));
    QCOMPARE(answer.status, qint16(Message::done));
    QCOMPARE(storedPage("en/Renamed"), QByteArray("r1"));
    ask(request(Message::askFile, "virtual/allpages"));
    QVERIFY(readWholeFile(cache->localPath("virtual/allpages")).contains("* [[/en/Renamed]]\n"));

    const Message remove = pageOperation(Message::deleteFile, "en/Renamed");
    QCOMPARE(ask(asUser(remove, "Anna", annaPassword)).status, qint16(Message::failed));
    QCOMPARE(ask(asUser(remove, "Admin", adminPassword)).status, qint16(Message::done));
    // The name is free again after the delete. The second delete must not overwrite the first
    // copy, so it goes to a numbered place: "r1" stays in trash/en/Renamed and "again" goes to
    // trash/>2/en/Renamed.
    QCOMPARE(ask(commitMessage("en/Renamed", "again")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(asUser(remove, "Admin", adminPassword)).status, qint16(Message::done));
    QCOMPARE(storedPage("trash/en/Renamed"), QByteArray("r1"));
    QCOMPARE(storedPage("trash/>2/en/Renamed"), QByteArray("again"));
}

// Deleting a talk page moves only that page with its revisions; the article and its meta page stay
// as they are.
void TestServer::companionDeleteLeavesArticle()
{
    for (const auto &[name, text] : QList<QPair<QString, QString>>{
             {"en/Paired", "text 0"}, {"en/Paired", "text 1"}, {"en/Paired>talk", "talk 0"},
             {"en/Paired>talk", "talk 1"}, {"en/Paired>meta", "meta 0"}})
        QCOMPARE(ask(commitMessage(name, text)).type, qint16(Message::fileReceived));
    const Message remove = asUser(pageOperation(Message::deleteFile, "en/Paired>talk"), "Admin",
                                  adminPassword);
    Message answer = ask(remove);
    QCOMPARE(answer.type, qint16(Message::deleteFile));
    QCOMPARE(answer.status, qint16(Message::done));

    const auto hash = [](const char *content) { return sha1HexOfBytes(content); };
    // The delete itself adds a revision. The talk page had revisions 0 and 1, so its trash copy
    // also has old2, with the unchanged text "talk 1". The last name checks that no trash copy of
    // the article was made.
    QCOMPARE(hashesAsAdmin({"en/Paired", "en/Paired>old0", "en/Paired>old1", "en/Paired>meta",
                            "en/Paired>talk", "en/Paired>talk>old0", "trash/en/Paired>talk",
                            "trash/en/Paired>talk>old0", "trash/en/Paired>talk>old2",
                            "trash/en/Paired"}),
             (QStringList{hash("text 1"), hash("text 0"), hash("text 1"), hash("meta 0"), "", "",
                          hash("talk 1"), hash("talk 0"), hash("talk 1"), ""}));

    // Where the client goes after the delete.
    answer = ask(asUser(request(Message::askFile, "trash/en/Paired>talk"), "Admin", adminPassword));
    QCOMPARE(answer.type, qint16(Message::fileData));
    QCOMPARE(readWholeFile(cache->localPath("trash/en/Paired>talk")), QByteArray("talk 1"));
    answer = ask(asUser(request(Message::askFile, "trash/en/Paired>talk>log"), "Admin", adminPassword));
    QCOMPARE(answer.type, qint16(Message::fileData));
    const QByteArray log = readWholeFile(cache->localPath("trash/en/Paired>talk>log"));
    QVERIFY2(log.startsWith("[Tavik Revision File]\n0\ntalk\n0 "), log.constData());
    QVERIFY2(log.endsWith(" Admin Deleted en/Paired>talk. because\n"), log.constData());
    QCOMPARE(fetched("en/Paired"), QString("text 1"));
    QCOMPARE(fetched("en/Paired>meta"), QString("meta 0"));

    // A new talk page under the same name, deleted in turn, takes the second place in the trash
    // and leaves the first copy untouched.
    QCOMPARE(ask(commitMessage("en/Paired>talk", "new talk")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(remove).status, qint16(Message::done));
    QCOMPARE(hashesAsAdmin({"en/Paired>talk", "trash/en/Paired>talk", "trash/>2/en/Paired>talk"}),
             (QStringList{"", hash("talk 1"), hash("new talk")}));
}

// Deleting an article takes its talk and meta pages along, and all three end up under the same
// trash name. The leading slash in the request makes no difference.
void TestServer::articleDeleteTakesCompanions()
{
    for (const auto &[name, text] : QList<QPair<QString, QString>>{
             {"en/Whole", "text"}, {"en/Whole>talk", "talk"}, {"en/Whole>meta", "meta"}})
        QCOMPARE(ask(commitMessage(name, text)).type, qint16(Message::fileReceived));
    // The meta page deleted first waits in the trash; the article joins it there.
    QCOMPARE(ask(asUser(pageOperation(Message::deleteFile, "en/Whole>meta"), "Admin", adminPassword)).status,
             qint16(Message::done));
    QCOMPARE(fetched("en/Whole"), QString("text"));
    QCOMPARE(ask(asUser(pageOperation(Message::deleteFile, "/en/Whole"), "Admin", adminPassword)).status,
             qint16(Message::done));
    QCOMPARE(hashesAsAdmin({"en/Whole", "en/Whole>talk", "en/Whole>meta", "trash/en/Whole",
                            "trash/en/Whole>talk", "trash/en/Whole>meta"}),
             (QStringList{"", "", "", sha1HexOfBytes("text"), sha1HexOfBytes("talk"),
                          sha1HexOfBytes("meta")}));
}

// The column deleted is the suffix of the page the request names, and companions lists the
// suffixes expected to move with it; an empty suffix means the article itself. In the second row
// the article is not created at all, so its talk page has to work alone.
void TestServer::everyDeleteKeepsItsCopy_data()
{
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("companions");
    QTest::newRow("article with its talk and meta pages") << "en/Again" << "" << QStringList{"", ">talk", ">meta"};
    QTest::newRow("talk page alone") << "en/Chatty" << ">talk" << QStringList{">talk"};
    QTest::newRow("image") << "en/Again.png" << "" << QStringList{""};
}

// A name deleted again and again leaves a copy in the trash each time, the talk and meta
// pages with their article; each comes back by a rename out of the trash.
void TestServer::everyDeleteKeepsItsCopy()
{
    QFETCH(QString, article);
    QFETCH(QString, deleted);
    QFETCH(QStringList, companions);
    // The text differs for each page and round, for example "en/Again>talk, round 2", so a hash
    // shows exactly which copy was found. The two-argument arg fills %1 and %2 together and leaves
    // %3 for the round.
    const auto content = [&](const QString &companion, int round) {
        return QStringLiteral("%1%2, round %3").arg(article, companion).arg(round);
    };
    const int rounds = 3;
    for (int round = 1; round <= rounds; ++round) {
        for (const QString &companion : companions)
            QCOMPARE(ask(commitMessage(article + companion, content(companion, round))).type,
                     qint16(Message::fileReceived));
        const Message answer = ask(asUser(pageOperation(Message::deleteFile, article + deleted), "Admin", adminPassword));
        QCOMPARE(answer.type, qint16(Message::deleteFile));
        QCOMPARE(answer.status, qint16(Message::done));
    }
    // Checking starts only after all the deletes, so the three copies exist side by side. Copy 2
    // must still be found under its own number after copy 1 was moved out.
    for (int round = 1; round <= rounds; ++round) {
        const QString copy = trashName(article, round);
        for (const QString &companion : companions)
            QCOMPARE(hashesAsAdmin({copy + companion}),
                     QStringList{sha1HexOfBytes(content(companion, round).toUtf8())});
        // Gives each round its own target, such as en/Restored2/Again. The replace works on a copy
        // because it changes the string in place, and content reads article by reference.
        const QString restored = QString(article).replace("en/", QStringLiteral("en/Restored%1/").arg(round));
        Message restore = asUser(pageOperation(Message::renameFile, copy + deleted), "Admin", adminPassword);
        // Only the page that was deleted is renamed; the loop after it checks that the companions
        // came back along with it.
        restore.newFileName = restored + deleted;
        QCOMPARE(ask(restore).status, qint16(Message::done));
        for (const QString &companion : companions)
            QCOMPARE(fetched(restored + companion), content(companion, round));
    }
}

// Relies on en/Paired still existing and en/Whole being in the trash, as the two companion tests
// left them. The list is asked for as Admin, so it also names trash pages.
void TestServer::allPagesListsOnlyServedPages()
{
    // What deleting a talk page left in a store of an earlier version: the whole page in
    // the trash, its log still naming the article.
    const QString stale = server->home() + "/tavikServerData/" + sha1Hex("trash/en/Stale") + "/";
    QVERIFY(QDir().mkpath(stale));
    QVERIFY(writeWholeFile(stale + "main", "stale"));
    QVERIFY(writeWholeFile(stale + "log", "[Tavik Revision File]\n0\nen/Stale\n0 1 Anna x\n"));

    QCOMPARE(ask(asUser(request(Message::askFile, "virtual/allpages"), "Admin", adminPassword)).type,
             qint16(Message::fileData));
    const QString list = QString::fromUtf8(readWholeFile(cache->localPath("virtual/allpages")));
    QVERIFY(list.contains("* [[/en/Paired]]\n"));
    QVERIFY(list.contains("* [[/trash/en/Whole]]\n"));
    // The brackets matter: the trash entry also contains /en/Whole, but not directly after "[[".
    QVERIFY(!list.contains("[[/en/Whole]]"));
    QVERIFY(!list.contains("Stale"));

    QStringList listed;
    // MultilineOption lets ^ and $ match at each line. The captured part leaves out the leading
    // slash, so "* [[/en/Paired]]" gives en/Paired.
    const QRegularExpression entry("^\\* \\[\\[/(.+)\\]\\]$", QRegularExpression::MultilineOption);
    for (auto match = entry.globalMatch(list); match.hasNext();)
        listed << match.next().captured(1);
    // Keeps the loop below from passing just because the pattern matched next to nothing.
    QVERIFY(listed.size() > 5);
    const QStringList hashes = hashesAsAdmin(listed);
    QCOMPARE(hashes.size(), listed.size());
    // A served page has a SHA-1 of 40 hex digits. The other answers, an empty string, "notFound"
    // and "notFixed", are shorter and fail with the name of the page.
    for (qsizetype i = 0; i < listed.size(); ++i)
        QVERIFY2(hashes.at(i).size() == 40, qPrintable(listed.at(i) + " is listed but not served"));
}

// Sends two types that are not requests, without waiting, and then a real one on the same
// connection. Had the server answered either, that answer would arrive first and the comparison
// would fail.
void TestServer::unknownTypesGetNoAnswer()
{
    FrameClient client;
    QVERIFY(client.connectTo(server->port()));
    client.send(request(Message::fileReceived, "en/A"));
    client.send(request(Message::connectionOpened));
    // The connection stays open and the next request's answer is the first to come back.
    const Message answer = client.ask(request(Message::askFile, "en/AfterUnknown"));
    QCOMPARE(answer.type, qint16(Message::fileNotFound));
    QCOMPARE(answer.fileName, QString("en/AfterUnknown"));
}

// Starts a second process with the -ms option in a home of its own, so the pages and accounts of
// the shared server do not exist there. Both requests use one connection.
void TestServer::masterServerAnswersAlike()
{
    ServerProcess master("-ms");
    QVERIFY(engine.prepareServerHome(master.home()));
    QVERIFY2(master.start(), qPrintable(master.output()));
    FrameClient client;
    QVERIFY(client.connectTo(master.port()));
    QCOMPARE(client.ask(commitMessage("en/M", "m")).type, qint16(Message::fileReceived));
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"en/M", "virtual/status"};
    QCOMPARE(client.ask(hashes).fileHashes, (QStringList{sha1HexOfBytes("m"), "notFixed"}));
}

// The shared server is still running and holds its port, so the second one has to find another and
// report it.
void TestServer::secondServerTakesAnotherPort()
{
    ServerProcess second;
    QVERIFY(engine.prepareServerHome(second.home()));
    QVERIFY2(second.start(), qPrintable(second.output()));
    QVERIFY(second.port() != server->port());
    QVERIFY(second.port() != 0);
}

// Uses an application object without a GUI, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
