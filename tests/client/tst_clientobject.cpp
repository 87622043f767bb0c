/*
 * Runs ClientObject against a real server process on the local machine and checks three things:
 * the signals it emits, the files in the client cache and the files the server wrote. Server and
 * cache last for the whole run, so a page committed or cached by one test is still there in the
 * next, while the ClientObject is new for each test or data row. A test creates a Conversation,
 * starts a request, waits for a signal and then reads what was recorded. Pages can also be
 * committed past the client, which changes the server but not the cache.
 */
#include "closedport.h"
#include "client/clientobject.h"
#include "client/serveraddress.h"
#include "serverprocess.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "temporaryhome.h"
#include "temporarystore.h"
#include "testfiles.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Takes the first argument of each recorded emission, in the order they came.
QStringList texts(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &arguments : spy)
        result << arguments.first().toString();
    return result;
}

// Everything one ClientObject conversation reports.
struct Conversation
{
    // The spies record from here on, so a Conversation must exist before the request it watches. A
    // second request on the same client gets a Conversation of its own, because the first one goes
    // on recording.
    explicit Conversation(ClientObject &client)
        : ended(&client, &ClientObject::downloadEnd),
          answers(&client, &ClientObject::networkMessage),
          errors(&client, &ClientObject::connectionError),
          permanent(&client, &ClientObject::permanentStatusMessage),
          temporary(&client, &ClientObject::temporaryStatusMessage)
    {
    }
    // Reads the first emission, so it may be called only once "ended" has fired; the tests check
    // wait() before. The same holds for answer() and its spy.
    QStringList missing() const { return ended.first().first().toStringList(); }
    QStringList asked() const { return texts(permanent); }
    QStringList outcomes() const { return texts(temporary); }
    Message answer() const { return answers.first().first().value<Message>(); }

    QSignalSpy ended, answers, errors, permanent, temporary;
};

} // namespace

// Qt Test runs the slots in the order declared here, and some tests rely on it: en/A must not be
// cached before cachedUnchangedPageIsNotFetchedAgain(), nor en/D and en/E before
// dependenciesAskOneHashRequest().
class TestClientObject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void serverAddresses_data();
    void serverAddresses();
    void cachedUnchangedPageIsNotFetchedAgain();
    void missingPageIsReported();
    void unreadablePageEndsTheDownload();
    void dependenciesAskOneHashRequest();
    void generatedPagesAreAlwaysFetched();
    void spacesAreRemovedFromNames();
    void commitsCarryTheUserUntilLogout();
    void refusedCommitIsPassedOn();
    void refusedConnection();
    void templateServedPagesAreKnown_data();
    void templateServedPagesAreKnown();
    void templatePageIsKnownUntilItIsSaved();
    void receivedPageReplacesItsCachedCopy();

private:
    void commitDirectly(const QString &name, const QByteArray &content);
    // Needs a running server for its port. The name also selects the directory in the cache, so
    // downloads and the current server of the cache must use the same one.
    QString serverName() const { return QString("127.0.0.1:%1").arg(server->port()); }
    QByteArray recentChanges() const;

    // Destroyed from the bottom up: the client goes before the cache it was built on, and the home
    // goes last.
    std::unique_ptr<TemporaryHome> home;
    TemporaryStore cache{StoreRole::Client};
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ClientObject> client;
};

// Runs once before all tests. The server must be up before its port can name the current server or
// take the first commits.
void TestClientObject::initTestCase()
{
    home = std::make_unique<TemporaryHome>();
    server = std::make_unique<ServerProcess>();
    QVERIFY2(server->start(), qPrintable(server->output()));
    cache->setCurrentServer(serverName());
    // Each page holds its own name, "content of en/A" for en/A, so a mixed-up answer shows in a
    // comparison. en/create.html is committed apart, as its text is what the server gives out for
    // certain missing pages.
    for (const char *name : {"en/A", "en/B", "en/C", "en/D", "en/E", "en/MyPage"})
        commitDirectly(name, QByteArray("content of ") + name);
    commitDirectly("en/create.html", "Template text\n");
}

void TestClientObject::init()
{
    // A new object carries over no user and no waiting message from the test before; the cache
    // keeps its pages.
    client = std::make_unique<ClientObject>(*cache);
}

// Sends the page over a connection of its own, so the client under test neither reports it nor
// updates its cache. This is how a cached copy is made outdated. A failed check is recorded for
// the running test but returns only from this helper.
void TestClientObject::commitDirectly(const QString &name, const QByteArray &content)
{
    FrameClient peer;
    QVERIFY(peer.connectTo(server->port()));
    Message commit(Message::fileData);
    commit.fileName = name;
    commit.fileContent = QString::fromUtf8(content);
    // QCOMPARE wants the same type on both sides, hence the cast of the enumerator to the type of
    // the field.
    QCOMPARE(peer.ask(commit).type, qint16(Message::fileReceived));
}

QByteArray TestClientObject::recentChanges() const
{
    // Read from the server's disk, not through the client. The server keeps a page in a directory
    // named by the SHA-1 of the page name.
    return readWholeFile(server->home() + "/tavikServerData/" + sha1Hex("virtual/recent") + "/log");
}

// A port is split off only if it is a number that fits: 70000 is above 65535, so "host:70000"
// stays whole and gets the default 8042. The colons of a bare "::1" belong to the host; brackets
// are needed to add a port, and are then dropped.
void TestClientObject::serverAddresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host") << "tavik.example.org" << "tavik.example.org" << 8042;
    QTest::newRow("host and port") << "localhost:9000" << "localhost" << 9000;
    QTest::newRow("IPv4 and port") << "127.0.0.1:1234" << "127.0.0.1" << 1234;
    QTest::newRow("bare IPv6") << "::1" << "::1" << 8042;
    QTest::newRow("bracketed IPv6") << "[::1]:77" << "::1" << 77;
    QTest::newRow("port out of range") << "host:70000" << "host:70000" << 8042;
    QTest::newRow("not a port") << "host:abc" << "host:abc" << 8042;
}

void TestClientObject::serverAddresses()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(int, port);
    const ServerAddress address = ServerAddress::fromName(name);
    QCOMPARE(address.host, host);
    QCOMPARE(int(address.port), port);
}

void TestClientObject::cachedUnchangedPageIsNotFetchedAgain()
{
    Conversation first(*client);
    client->download("en/A", serverName());
    // wait() runs the event loop the sockets depend on and returns false if the signal has not
    // come within ten seconds.
    QVERIFY(first.ended.wait(10000));
    QCOMPARE(first.missing(), QStringList());
    QCOMPARE(first.asked(), QStringList{"Downloading en/A ..."});
    QCOMPARE(first.outcomes(), QStringList{"en/A downloaded."});
    QCOMPARE(readWholeFile(cache->localPath("en/A")), QByteArray("content of en/A"));

    Conversation second(*client);
    // The leading slash names the same page, so the copy just cached must be found and only its
    // hash checked. The status texts still repeat the name as it was asked.
    client->download("/en/A", serverName());
    QVERIFY(second.ended.wait(10000));
    QCOMPARE(second.missing(), QStringList());
    QCOMPARE(second.asked(), QStringList{"Checking hash of /en/A ..."});
    QCOMPARE(second.outcomes(), QStringList{"/en/A is uptodate."});
    QCOMPARE(second.errors.count(), 0);
}

void TestClientObject::missingPageIsReported()
{
    Conversation conversation(*client);
    client->download("en/Nowhere", serverName());
    QVERIFY(conversation.ended.wait(10000));
    QCOMPARE(conversation.missing(), QStringList{"en/Nowhere"});
    QCOMPARE(conversation.outcomes(), QStringList{"en/Nowhere not found."});
    QVERIFY(!cache->hasLocalCopy("en/Nowhere"));
}

// The server answers a page it has but cannot read with a failure; the download must
// still end, with the page reported missing and the pages after it delivered.
void TestClientObject::unreadablePageEndsTheDownload()
{
    commitDirectly("en/AfterBroken", "still here");
    // A directory where the page's content belongs exists but cannot be read as a file.
    const QString serverPage = server->home() + "/tavikServerData/" + sha1Hex("en/Broken") + "/main";
    // mkpath() makes "main" itself a directory, along with its parents.
    QVERIFY(QDir().mkpath(serverPage));
    Conversation conversation(*client);
    // The broken page comes first, so a download that stopped at the failure would also leave the
    // second page out of the cache.
    client->download(QStringList{"en/Broken", "en/AfterBroken"}, serverName());
    QVERIFY(conversation.ended.wait(10000));
    QCOMPARE(conversation.missing(), QStringList{"en/Broken"});
    QVERIFY(cache->hasLocalCopy("en/AfterBroken"));
    QVERIFY(!cache->hasLocalCopy("en/Broken"));
}

void TestClientObject::dependenciesAskOneHashRequest()
{
    // en/B is cached and current, en/C is cached but outdated, the others are not cached.
    Conversation warmUp(*client);
    // Puts both pages into the cache. The commit after it changes only the server's en/C, which
    // leaves the cached one outdated.
    client->download(QStringList{"en/B", "en/C"}, serverName());
    QVERIFY(warmUp.ended.wait(10000));
    commitDirectly("en/C", "changed on the server");

    Conversation conversation(*client);
    client->download(QStringList{"en/B", "en/D", "en/C", "en/E", "en/Missing"}, serverName());
    QVERIFY(conversation.ended.wait(10000));
    // The two cached pages share one hash request. The uncached ones follow in the order of the
    // list: en/D, en/E, en/Missing. en/C comes last, since only the hash answer shows that it is
    // outdated, and en/B is not fetched at all.
    QCOMPARE(conversation.asked(),
             (QStringList{"Checking hash of dependencies", "Downloading en/D ...",
                          "Downloading en/E ...", "Downloading en/Missing ...",
                          "Downloading en/C ..."}));
    QVERIFY(conversation.outcomes().contains("en/B is uptodate."));
    QCOMPARE(conversation.missing(), QStringList{"en/Missing"});
    QCOMPARE(readWholeFile(cache->localPath("en/C")), QByteArray("changed on the server"));
}

void TestClientObject::generatedPagesAreAlwaysFetched()
{
    // The second round is the real test: by then a copy is cached, and an ordinary page would only
    // have its hash checked.
    for (int round = 0; round < 2; ++round) {
        Conversation conversation(*client);
        client->download("virtual/status", serverName());
        QVERIFY(conversation.ended.wait(10000));
        QVERIFY(conversation.asked().contains("Downloading virtual/status ..."));
    }
    QVERIFY(readWholeFile(cache->localPath("virtual/status")).startsWith("== OS Server status =="));
}

void TestClientObject::spacesAreRemovedFromNames()
{
    Conversation conversation(*client);
    // Both names carry a space, one inside the page name and one before the server. The page
    // reached is the en/MyPage committed at the start.
    client->download("en/My Page", " " + serverName());
    QVERIFY(conversation.ended.wait(10000));
    QCOMPARE(conversation.asked(), QStringList{"Downloading en/MyPage ..."});
    QCOMPARE(conversation.missing(), QStringList());
}

void TestClientObject::commitsCarryTheUserUntilLogout()
{
    Message account(Message::createUser);
    account.setUser("Anna", "anna secret");
    Conversation created(*client);
    client->addMessageAndConnect(account, serverName());
    QVERIFY(created.answers.wait(10000));
    QCOMPARE(created.answer().status, qint16(Message::done));
    QCOMPARE(created.asked(), QStringList{"Creating user Anna ..."});
    QCOMPARE(created.outcomes(), QStringList{"User Anna created."});

    // Returns the type of the server's answer, or a negative number that matches no expected type:
    // -1 if no answer came, -2 if the status text was wrong. A QVERIFY cannot be used here, as it
    // returns without a value.
    const auto commit = [&](const QString &name, const QString &comment) {
        Message message(Message::fileData);
        message.fileName = name;
        message.comment = comment;
        // The "Sending" status shows this local name, not the page name; the content that arrives
        // at the server is fileBytes.
        message.localFileName = cache->temporaryFilePath();
        message.fileBytes = "committed text";
        Conversation conversation(*client);
        client->addMessageAndConnect(message, serverName());
        if (!conversation.answers.wait(10000))
            return qint16(-1);
        if (conversation.asked() != QStringList{"Sending " + cache->temporaryFilePath() + " ..."})
            return qint16(-2);
        return conversation.answer().type;
    };
    // The messages built above name no user, so the name in the log can only come from what the
    // client was told here.
    client->setUser("Anna", "anna secret");
    QCOMPARE(commit("user/Anna", "as Anna"), qint16(Message::fileReceived));
    client->userLogout();
    QVERIFY(!client->isUserSet());
    QCOMPARE(commit("en/Anonymous", "as nobody"), qint16(Message::fileReceived));

    // The log line of the first commit ends with the user and the comment; the one after logout
    // has the address of the peer in place of a user.
    const QByteArray recent = recentChanges();
    QVERIFY(recent.contains("user/Anna 0 "));
    QVERIFY(recent.contains(" Anna as Anna\n"));
    QVERIFY(recent.contains(" 127.0.0.1 as nobody\n"));
    QCOMPARE(readWholeFile(server->home() + "/tavikServerData/" + sha1Hex("user/Anna") + "/main"),
             QByteArray("committed text"));
}

void TestClientObject::refusedCommitIsPassedOn()
{
    Message message(Message::fileData);
    message.fileName = "en/A";
    // The hash says which content the change is based on. It differs from that of the server's
    // en/A, so the server refuses to overwrite the page.
    message.fileHash = sha1HexOfBytes("not the current content");
    message.fileBytes = "x";
    Conversation conversation(*client);
    client->addMessageAndConnect(message, serverName());
    QVERIFY(conversation.answers.wait(10000));
    // A refusal is an answer like any other: it arrives through networkMessage, not through
    // connectionError.
    QCOMPARE(conversation.answer().type, qint16(Message::writingForbidden));
    QCOMPARE(conversation.outcomes(), QStringList{"en/A writing forbidden."});
}

void TestClientObject::refusedConnection()
{
    // Kept until the end of the test, because both refused attempts use its port.
    ClosedPort closed;
    QVERIFY(closed.isHeld());
    const quint16 closedPort = closed.port();
    Conversation conversation(*client);
    client->download("en/A", QString("127.0.0.1:%1").arg(closedPort));
    QVERIFY(conversation.errors.wait(10000));
    QCOMPARE(conversation.errors.first().first().value<Message::errors>(), Message::connectionRefused);
    // A refused connection is reported only as an error; a caller that waits for downloadEnd alone
    // would wait in vain.
    QCOMPARE(conversation.ended.count(), 0);

    // A message whose connection was refused goes with it: the next connection carries
    // its own message, not that one.
    Message lost(Message::fileData);
    lost.fileName = "en/Refused";
    lost.fileBytes = "never sent";
    Conversation refused(*client);
    client->addMessageAndConnect(lost, QString("127.0.0.1:%1").arg(closedPort));
    QVERIFY(refused.errors.wait(10000));
    Message kept(Message::fileData);
    kept.fileName = "en/Accepted";
    kept.fileBytes = "sent";
    Conversation accepted(*client);
    // Must be the same client that was refused: a new one could not show whether the lost message
    // was still waiting.
    client->addMessageAndConnect(kept, serverName());
    QVERIFY(accepted.answers.wait(10000));
    QCOMPARE(accepted.answer().type, qint16(Message::fileReceived));
    QCOMPARE(accepted.answer().fileName, QString("en/Accepted"));
    const QString serverData = server->home() + "/tavikServerData/";
    QCOMPARE(readWholeFile(serverData + sha1Hex("en/Accepted") + "/main"), QByteArray("sent"));
    // The answer alone would not reveal a second message sent along, so the server's disk is
    // checked for the refused page too.
    QVERIFY(!QFile::exists(serverData + sha1Hex("en/Refused")));
}

// "delivered" means that the page is not reported missing, which also holds for a template copy.
// The template asked for by its own name is a page and not a copy, so it is not marked.
void TestClientObject::templateServedPagesAreKnown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("fromTemplate");
    QTest::newRow("existing page") << "en/E" << true << false;
    QTest::newRow("existing template itself") << "en/create.html" << true << false;
    QTest::newRow("missing talk page") << "en/E>talk" << true << true;
    QTest::newRow("missing page, leading slash") << "/en/Fresh.html" << true << true;
    QTest::newRow("missing meta page, no meta template") << "en/E>meta" << false << false;
    QTest::newRow("missing page, no template kind") << "en/Absent" << false << false;
}

// The server answers a missing talk or ".html" page with the content of en/create.html:
// the transfer object tells such a copy from the page itself.
void TestClientObject::templateServedPagesAreKnown()
{
    QFETCH(QString, name);
    QFETCH(bool, delivered);
    QFETCH(bool, fromTemplate);
    Conversation conversation(*client);
    client->download(name, serverName());
    QVERIFY(conversation.ended.wait(10000));
    QCOMPARE(conversation.missing().isEmpty(), delivered);
    QCOMPARE(client->isFromTemplate(name), fromTemplate);
    // The mark must be found with and without the leading slash, as both spellings mean one page.
    QCOMPARE(client->isFromTemplate(withoutLeadingSlash(name)), fromTemplate);
    if (fromTemplate)
        QCOMPARE(readWholeFile(cache->localPath(name)), QByteArray("Template text\n"));
}

void TestClientObject::templatePageIsKnownUntilItIsSaved()
{
    const QString talk = "en/D>talk";
    // Each call has its own Conversation, so an earlier "ended" cannot be taken for the new one.
    // The result is true only if the page was also delivered.
    const auto downloadTalk = [&] {
        Conversation conversation(*client);
        client->download(talk, serverName());
        return conversation.ended.wait(10000) && conversation.missing().isEmpty();
    };
    // Not cached, then cached: the copy stays known as the template.
    QVERIFY(downloadTalk());
    QVERIFY(client->isFromTemplate(talk));
    QVERIFY(downloadTalk());
    QVERIFY(client->isFromTemplate(talk));
    // The knowledge belongs to the cache, not to one transfer object.
    client = std::make_unique<ClientObject>(*cache);
    QVERIFY(client->isFromTemplate(talk));

    // Saved the way the save dialog does it, based on the cached copy.
    Message save(Message::fileData);
    save.fileName = talk;
    save.comment = "new talk";
    save.fileBytes = "First words";
    // The cache still holds the template text, so this is its hash. The server accepts it as the
    // base even though the talk page itself does not exist yet.
    save.fileHash = cache->storedFileHash(talk);
    Conversation saving(*client);
    client->addMessageAndConnect(save, serverName());
    QVERIFY(saving.answers.wait(10000));
    QCOMPARE(saving.answer().type, qint16(Message::fileReceived));
    // A talk page is stored as "talk" in the directory of its main page, so the hash is taken of
    // "en/D" alone.
    QCOMPARE(readWholeFile(server->home() + "/tavikServerData/" + sha1Hex("en/D") + "/talk"),
             QByteArray("First words"));

    // After this download the cache holds the page's own words, and the template mark must be
    // gone.
    QVERIFY(downloadTalk());
    QVERIFY(!client->isFromTemplate(talk));
    QCOMPARE(readWholeFile(cache->localPath(talk)), QByteArray("First words"));
}

// In the client a value page is an ordinary cached file, written whole; a name the
// cache cannot hold is not written at all.
void TestClientObject::receivedPageReplacesItsCachedCopy()
{
    // Any other server name will do, since nothing is sent. The cache is shared by all tests, so
    // the last line switches it back.
    cache->setCurrentServer("example.org");
    const QString rights = "value/user/Bob/rights";
    // The old copy is longer than the new "1", so bytes left over from it would show in the
    // comparison.
    QVERIFY(writeWholeFile(cache->localPath(rights, CreatePath), "an older and longer cached copy"));
    Message answer(Message::fileData);
    answer.fileName = rights;
    answer.fileBytes = "1";
    client->storeInCache(answer);
    // The path contains the MD5 of the server name, which keeps pages of the same name from
    // different servers apart.
    QVERIFY(cache->localPath(rights, PathOnly).contains(md5Hex("example.org")));
    QCOMPARE(readWholeFile(cache->localPath(rights, PathOnly)), QByteArray("1"));
    // Nothing but the page may remain in its directory, such as a file used while writing.
    QCOMPARE(QDir(cache->localPath(rights, DirectoryPath)).entryList(QDir::Files), QStringList{"main"});

    answer.fileName = "en/with space";
    client->storeInCache(answer);
    QVERIFY(!QFileInfo::exists(cache->localPath(answer.fileName, PathOnly)));
    cache->setCurrentServer(serverName());
}

// Needs no display, but still provides the application object and event loop that sockets and
// wait() rely on.
QTEST_GUILESS_MAIN(TestClientObject)
#include "tst_clientobject.moc"
