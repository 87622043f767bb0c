// The server's full-text search, asked of a real server as a client asks it: the page
// "virtual/search/" followed by the percent-encoded terms. The index follows every
// commit, rename, delete and revert, so that a search asked after the acknowledgement
// finds it, even under a burst of commits; it is made anew when it is missing, damaged
// or behind the store (a server killed amid indexing included), lists only pages the
// asker may read, and takes whatever is typed as words to look for.

#include "serverprocess.h"

#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"

#include <QFile>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString adminPassword = QStringLiteral("admin secret");

Message asAdmin(Message message)
{
    message.setUser(QStringLiteral("Admin"), adminPassword);
    return message;
}

Message commit(const QString &fileName, const QString &content)
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.comment = QStringLiteral("test commit");
    message.fileContent = content;
    return message;
}

Message pageOperation(qint16 type, const QString &fileName)
{
    Message message(type);
    message.fileName = fileName;
    message.comment = QStringLiteral("test operation");
    return message;
}

Message searchRequest(const QString &terms)
{
    Message message(Message::askFile);
    message.fileName = PageNames::searchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(terms));
    return message;
}

bool hasNothingFoundLine(const QString &page)
{
    return page.split(QLatin1Char('\n')).contains(PageNames::searchNothingFoundLine);
}

bool lists(const QString &page, const QString &name)
{
    return page.contains(QStringLiteral("[[/") + name + QStringLiteral("]]"));
}

// A word of letters only, other for every number.
QString madeUpWord(int number)
{
    QString word = QStringLiteral("w");
    do {
        word += QLatin1Char(char('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return word;
}

// Nearly 4 KiB of words that no other page of the test holds, ending in marker: costly
// to index, so that the index lags behind a burst of them.
QString burstPage(int client, int page, const QString &marker)
{
    QString text;
    for (int i = 0; text.size() < 3800; ++i)
        text += madeUpWord((client * 64 + page) * 1000 + i) + (i % 12 == 11 ? "\n" : " ");
    return text + marker + QLatin1Char('\n');
}

QString burstPageName(int client, int page)
{
    return QStringLiteral("en/Burst_%1_%2").arg(client).arg(page);
}

// Each client's pages are sent at once on its own connection; all clients send before
// any answer is read.
constexpr int burstClients = 16;
constexpr int burstPagesPerClient = 8;

QString burstMarker(int client)
{
    return QStringLiteral("lastof") + madeUpWord(client);
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void committedPageFoundAtOnce();
    void renamedPageFoundUnderNewNameOnly();
    void deletedPageGone();
    void revertedPageFoundByOldWords();
    void indexRebuiltAtStart_data();
    void indexRebuiltAtStart();
    void burstOfCommitsFoundByEachClient();
    void killedServerRestartsWithWholeIndex();
    void unreadablePageNotListed();
    void typedSyntaxIsOnlyWords_data();
    void typedSyntaxIsOnlyWords();
    void emptyTermsGiveHelp_data();
    void emptyTermsGiveHelp();
    void snippetsShowTheTextNotItsMarkup_data();
    void snippetsShowTheTextNotItsMarkup();

private:
    bool startServer();
    Message ask(const Message &message);
    QString searched(const QString &terms, bool byAdmin = false);
    void createAdmin();
    QString dataFolder() const;
    void setIndexSetting(bool on);
    void sendBurst(std::vector<std::unique_ptr<FrameClient>> *clients);

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<QTemporaryDir> serverHome;
    std::unique_ptr<ServerProcess> server;
};

void TestSearch::init()
{
    home = std::make_unique<TemporaryHome>();
    serverHome = std::make_unique<QTemporaryDir>();
    QVERIFY(serverHome->isValid());
    QVERIFY2(startServer(), qPrintable(server->output()));
}

void TestSearch::cleanup()
{
    server.reset();
    serverHome.reset();
    home.reset();
}

// Kills the server running now, if any, and starts another on the same data.
bool TestSearch::startServer()
{
    server.reset();
    server = std::make_unique<ServerProcess>(QStringLiteral("-s"), serverHome->path());
    return server->start();
}

Message TestSearch::ask(const Message &message)
{
    FrameClient client;
    if (!client.connectTo(server->port()))
        return Message(-1);
    return client.ask(message);
}

// The results page, as an anonymous asker or the administrator sees it.
QString TestSearch::searched(const QString &terms, bool byAdmin)
{
    const Message request = byAdmin ? asAdmin(searchRequest(terms)) : searchRequest(terms);
    const Message answer = ask(request);
    if (answer.type != Message::fileData)
        return QStringLiteral("<answered with type %1>").arg(answer.type);
    return answer.fileContent.isEmpty() ? QString::fromUtf8(answer.fileBytes) : answer.fileContent;
}

void TestSearch::createAdmin()
{
    Message account(Message::createUser);
    account.setUser(QStringLiteral("Admin"), adminPassword);
    QCOMPARE(ask(account).status, qint16(Message::done));
}

QString TestSearch::dataFolder() const
{
    return serverHome->path() + QStringLiteral("/tavikServerData");
}

void TestSearch::setIndexSetting(bool on)
{
    QSettings settings(UserTable::settingsPathIn(dataFolder()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("searchIndex"), on);
}

// Asked right after the acknowledgement, with no wait in between.
void TestSearch::committedPageFoundAtOnce()
{
    QVERIFY(hasNothingFoundLine(searched("zebrafinch")));
    QCOMPARE(ask(commit("en/Songbirds", "The zebrafinch sings at dawn.\n")).type,
             qint16(Message::fileReceived));
    const QString page = searched("ZebraFinch");
    QVERIFY2(lists(page, "en/Songbirds"), qPrintable(page));
    QVERIFY2(page.contains("<b>zebrafinch</b>"), qPrintable(page));
    QVERIFY2(page.contains("namespace en, language en"), qPrintable(page));
    QVERIFY(!hasNothingFoundLine(page));

    QCOMPARE(ask(commit("en/Songbirds>talk", "Is the nightjar a songbird?\n")).type,
             qint16(Message::fileReceived));
    QVERIFY(lists(searched("nightjar"), "en/Songbirds>talk"));
    QVERIFY2(lists(searched("songbirds"), "en/Songbirds"), "found by a word of its name");

    // The generated page is never taken for a fixed one.
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{searchRequest("zebrafinch").fileName};
    QCOMPARE(ask(hashes).fileHashes, QStringList{PageNames::notFixedHash});
}

void TestSearch::renamedPageFoundUnderNewNameOnly()
{
    createAdmin();
    QCOMPARE(ask(commit("en/Marsupials", "The quokka smiles.\n")).type, qint16(Message::fileReceived));
    Message rename = asAdmin(pageOperation(Message::renameFile, "en/Marsupials"));
    rename.newFileName = "en/Pouched_mammals";
    QCOMPARE(ask(rename).status, qint16(Message::done));

    const QString page = searched("quokka");
    QVERIFY2(lists(page, "en/Pouched_mammals"), qPrintable(page));
    QVERIFY2(!lists(page, "en/Marsupials"), qPrintable(page));
    QVERIFY(hasNothingFoundLine(searched("marsupials")));
    QVERIFY(lists(searched("pouched"), "en/Pouched_mammals"));
}

void TestSearch::deletedPageGone()
{
    createAdmin();
    QCOMPARE(ask(commit("en/Dodo", "The dodo is extinct.\n")).type, qint16(Message::fileReceived));
    QVERIFY(lists(searched("extinct"), "en/Dodo"));
    QCOMPARE(ask(asAdmin(pageOperation(Message::deleteFile, "en/Dodo"))).status, qint16(Message::done));
    const QString asSeenByReader = searched("extinct");
    QVERIFY2(hasNothingFoundLine(asSeenByReader), qPrintable(asSeenByReader));
    // The trash is a namespace only administrators may read: they find the page there.
    const QString asSeenByAdmin = searched("extinct", true);
    QVERIFY2(!lists(asSeenByAdmin, "en/Dodo"), qPrintable(asSeenByAdmin));
    QVERIFY2(lists(asSeenByAdmin, "trash/en/Dodo"), qPrintable(asSeenByAdmin));

    // The same name deleted again: both copies are found, each under its own trash name.
    QCOMPARE(ask(commit("en/Dodo", "The dodo is extinct again.\n")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(asAdmin(pageOperation(Message::deleteFile, "en/Dodo"))).status, qint16(Message::done));
    QVERIFY(hasNothingFoundLine(searched("extinct")));
    const QString bothCopies = searched("extinct", true);
    QVERIFY2(lists(bothCopies, "trash/en/Dodo"), qPrintable(bothCopies));
    QVERIFY2(lists(bothCopies, "trash/>2/en/Dodo"), qPrintable(bothCopies));
}

void TestSearch::revertedPageFoundByOldWords()
{
    QCOMPARE(ask(commit("en/Burrows", "A wombat digs.\n")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(commit("en/Burrows", "A badger digs.\n")).type, qint16(Message::fileReceived));
    QVERIFY(hasNothingFoundLine(searched("wombat")));
    Message revert = pageOperation(Message::revertFile, "en/Burrows");
    revert.revision = 0;
    QCOMPARE(ask(revert).status, qint16(Message::done));
    QVERIFY(lists(searched("wombat"), "en/Burrows"));
    QVERIFY(hasNothingFoundLine(searched("badger")));
}

void TestSearch::indexRebuiltAtStart_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("file removed") << "removed";
    QTest::newRow("file damaged") << "damaged";
    QTest::newRow("index behind the store") << "behind";
}

// What happens to the index while the server is stopped; the next start puts it right
// and says so.
void TestSearch::indexRebuiltAtStart()
{
    QFETCH(QString, damage);
    createAdmin();
    QCOMPARE(ask(commit("en/Kept", "The okapi hides.\n")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(commit("en/Binned", "The quagga is gone.\n")).type, qint16(Message::fileReceived));
    QCOMPARE(ask(asAdmin(pageOperation(Message::deleteFile, "en/Binned"))).status, qint16(Message::done));
    const QString indexPath = dataFolder() + QStringLiteral("/search.sqlite");
    if (damage == QLatin1String("behind")) {
        setIndexSetting(false);
        QVERIFY2(startServer(), qPrintable(server->output()));
        QCOMPARE(ask(commit("en/Later", "The pangolin rolls.\n")).type, qint16(Message::fileReceived));
        QVERIFY(hasNothingFoundLine(searched("pangolin")));
        setIndexSetting(true);
    }
    server->kill();
    QVERIFY(QFile::exists(indexPath));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (damage == QLatin1String("removed"))
            QFile::remove(indexPath + suffix);
    }
    if (damage == QLatin1String("damaged")) {
        QFile::remove(indexPath + "-wal");
        QFile::remove(indexPath + "-shm");
        QFile file(indexPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, '\x5a'));
    }

    QVERIFY2(startServer(), qPrintable(server->output()));
    QVERIFY2(server->output().contains("search index: rebuilding from"), qPrintable(server->output()));
    QVERIFY2(server->output().contains("search index: rebuilt"), qPrintable(server->output()));
    QVERIFY(lists(searched("okapi"), "en/Kept"));
    QVERIFY(lists(searched("quagga", true), "trash/en/Binned"));
    QVERIFY(hasNothingFoundLine(searched("quagga")));
    if (damage == QLatin1String("behind"))
        QVERIFY(lists(searched("pangolin"), "en/Later"));

    QVERIFY2(startServer(), qPrintable(server->output()));
    QVERIFY2(!server->output().contains("rebuilding"), "a current index is kept");
    QVERIFY(lists(searched("okapi"), "en/Kept"));
}

void TestSearch::sendBurst(std::vector<std::unique_ptr<FrameClient>> *clients)
{
    for (int client = 0; client < burstClients; ++client) {
        auto connection = std::make_unique<FrameClient>();
        QVERIFY(connection->connectTo(server->port()));
        for (int page = 0; page < burstPagesPerClient; ++page) {
            const QString marker = page == burstPagesPerClient - 1 ? burstMarker(client) : QString();
            connection->send(commit(burstPageName(client, page), burstPage(client, page, marker)));
        }
        clients->push_back(std::move(connection));
    }
}

// The index falls behind a burst; a search asked on each connection right after its
// last acknowledgement still finds that connection's last page.
void TestSearch::burstOfCommitsFoundByEachClient()
{
    std::vector<std::unique_ptr<FrameClient>> clients;
    sendBurst(&clients);
    for (int client = 0; client < burstClients; ++client) {
        FrameClient &connection = *clients.at(size_t(client));
        for (int page = 0; page < burstPagesPerClient; ++page)
            QCOMPARE(connection.receive().type, qint16(Message::fileReceived));
        const Message answer = connection.ask(searchRequest(burstMarker(client)));
        QCOMPARE(answer.type, qint16(Message::fileData));
        const QString page = answer.fileContent.isEmpty() ? QString::fromUtf8(answer.fileBytes) : answer.fileContent;
        QVERIFY2(lists(page, burstPageName(client, burstPagesPerClient - 1)),
                 qPrintable(QStringLiteral("client %1: %2").arg(client).arg(page)));
    }
}

// Killed while the index is behind, the server finds that out at its next start: every
// acknowledged page is found then.
void TestSearch::killedServerRestartsWithWholeIndex()
{
    std::vector<std::unique_ptr<FrameClient>> clients;
    sendBurst(&clients);
    for (auto &connection : clients) {
        for (int page = 0; page < burstPagesPerClient; ++page)
            QCOMPARE(connection->receive().type, qint16(Message::fileReceived));
    }
    server->kill();
    clients.clear();

    QVERIFY2(startServer(), qPrintable(server->output()));
    for (int client = 0; client < burstClients; ++client) {
        for (int page = 0; page < burstPagesPerClient; ++page) {
            const QString word = madeUpWord((client * 64 + page) * 1000);
            const QString found = searched(word);
            QVERIFY2(lists(found, burstPageName(client, page)), qPrintable(word + QLatin1Char(' ') + found));
        }
    }
}

// An address banned from reading finds nothing of what others find.
void TestSearch::unreadablePageNotListed()
{
    createAdmin();
    QCOMPARE(ask(commit("en/Secretive", "The aye-aye is nocturnal.\n")).type, qint16(Message::fileReceived));
    QVERIFY(lists(searched("nocturnal"), "en/Secretive"));
    QCOMPARE(ask(asAdmin(commit("value/user/127.0.0.1/rights", "-2"))).type, qint16(Message::fileReceived));

    const QString page = searched("nocturnal");
    QVERIFY2(hasNothingFoundLine(page), qPrintable(page));
    QVERIFY(!lists(page, "en/Secretive"));
    QVERIFY(lists(searched("nocturnal", true), "en/Secretive"));
}

void TestSearch::typedSyntaxIsOnlyWords_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<bool>("found");
    // The page holds "alpha beta gamma and or not near name body"; its name has none
    // of the words, so a column filter or an operator that took effect would change
    // the outcome. A term with symbols inside is the phrase of its words.
    QTest::newRow("NOT as a word") << "alpha NOT beta" << true;
    QTest::newRow("OR as a word") << "alpha OR zzzz" << false;
    QTest::newRow("AND as a word") << "alpha AND beta" << true;
    QTest::newRow("NEAR group") << "NEAR(name body)" << true;
    QTest::newRow("NEAR with distance") << "NEAR(alpha beta, 1)" << false;
    QTest::newRow("column filter") << "name:body" << true;
    QTest::newRow("other column filter") << "{name body}: alpha" << true;
    QTest::newRow("prefix star") << "alph*" << false;
    QTest::newRow("star after word") << "alpha*" << true;
    QTest::newRow("caret") << "^alpha" << true;
    QTest::newRow("minus") << "alpha -beta" << true;
    QTest::newRow("plus") << "alpha + beta" << true;
    QTest::newRow("parentheses") << "(alpha OR zzzz) AND (beta" << false;
    QTest::newRow("phrase in order") << "\"alpha beta\"" << true;
    QTest::newRow("phrase out of order") << "\"beta alpha\"" << false;
    QTest::newRow("unclosed quote") << "alpha \"beta gamma" << true;
    QTest::newRow("lone quote") << "alpha \"" << true;
    QTest::newRow("doubled quotes") << "alpha \"\"\"\" beta" << true;
    QTest::newRow("quote inside word") << "al\"pha" << false;
    QTest::newRow("single quotes") << "'alpha' 'beta'" << true;
    QTest::newRow("sql injection") << "alpha'); DROP TABLE pages; --" << false;
    QTest::newRow("url characters") << "alpha/beta?gamma#and%" << true;
    QTest::newRow("dots") << ".. alpha ." << true;
    QTest::newRow("only symbols and a word") << "*** ^^ :: alpha" << true;
    QTest::newRow("unknown word") << "omega" << false;
}

void TestSearch::typedSyntaxIsOnlyWords()
{
    QFETCH(QString, terms);
    QFETCH(bool, found);
    QCOMPARE(ask(commit("en/Letters", "Alpha beta gamma, and or not near name body.\n")).type,
             qint16(Message::fileReceived));
    const QString page = searched(terms);
    QVERIFY2(page.startsWith("== Search: "), qPrintable(page));
    QCOMPARE(lists(page, "en/Letters"), found);
    QCOMPARE(hasNothingFoundLine(page), !found);
    QVERIFY2(lists(searched("alpha"), "en/Letters"), "the index is whole after the search");
}

void TestSearch::emptyTermsGiveHelp_data()
{
    QTest::addColumn<QString>("terms");
    QTest::newRow("nothing") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("empty quotes") << "\"\"";
    QTest::newRow("symbols only") << "* ( ) : ^";
}

void TestSearch::emptyTermsGiveHelp()
{
    QFETCH(QString, terms);
    QCOMPARE(ask(commit("en/Letters", "Alpha beta.\n")).type, qint16(Message::fileReceived));
    const QString page = searched(terms);
    QVERIFY2(page.startsWith("== Search ==\n"), qPrintable(page));
    QVERIFY2(page.contains("double quotes"), qPrintable(page));
    QVERIFY2(page.contains("At most 50"), qPrintable(page));
    QVERIFY(!hasNothingFoundLine(page));
}

void TestSearch::snippetsShowTheTextNotItsMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("snippet");
    QTest::newRow("image and list")
        << "[[Image:/en/ship.png|none]]\n* Arrow keys steer the ship\n* Space fires\n" << "arrow"
        << "<b>Arrow</b> keys steer the ship Space fires";
    QTest::newRow("links") << "See [[en/Controls|the controls page]] or [[en/Help]] first.\n" << "controls"
                           << "See the <b>controls</b> page or en/Help first.";
    QTest::newRow("heading and language link") << "==Welcome==\nAboard the carrier.[[fr:Accueil]]\n" << "carrier"
                                               << "Welcome Aboard the <b>carrier</b>.";
    QTest::newRow("meta fields") << "#AUTHOR: Ann Smith\n#LICENSE: CC0\n" << "smith"
                                 << "Author: Ann <b>Smith</b> License: CC0";
}

// The results line after the page's link holds what a reader sees of the page.
void TestSearch::snippetsShowTheTextNotItsMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, terms);
    QFETCH(QString, snippet);
    QCOMPARE(ask(commit("en/Manual", text)).type, qint16(Message::fileReceived));
    const QString page = searched(terms);
    const QString line = page.section(QLatin1Char('\n'), 1, 1);
    QVERIFY2(lists(line, "en/Manual"), qPrintable(page));
    QVERIFY2(line.endsWith("): " + snippet), qPrintable(line));
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
