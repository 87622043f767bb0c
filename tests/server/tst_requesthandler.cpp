/*
 * Checks the rules by which requests to read, commit, move, delete and revert pages, and to make
 * accounts, are judged. A test builds a Message, reply() sends it through the wire format to the
 * handler, and the test compares the answer with what the store holds afterwards. The store is
 * reached through small helpers that pick the file or the database engine, so one test body serves
 * both. init() makes a store with two accounts for each test row and cleanup() removes it. The
 * later tests measure answers in frame bytes to check the exact limits.
 */
#include "net/connection.h"
#include "server/requesthandler.h"
#include "server/virtualpages.h"
#include "store/filestore.h"
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "temporaryenginestore.h"
#include "temporaryserverstore.h"
#include "testengine.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString annaPassword = QStringLiteral("secret");
const QString bobPassword = QStringLiteral("hunter2");
const QString anonymousSender = QStringLiteral("127.0.0.1");

// The stream version is fixed because it decides the bytes written. overTheWire() must read with
// the same one, and frameLength() relies on the size that comes out here.
QByteArray serialised(const Message &message)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << message;
    return bytes;
}

// The request as the server gets it: written by a client, read from a frame body.
Message overTheWire(const Message &sent)
{
    // The buffer works on these bytes without copying them, so they must be a local that outlives
    // the buffer and the stream.
    QByteArray bytes = serialised(sent);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_0);
    Message received;
    in >> received;
    return received;
}

// Takes the message by value, so the caller's request stays anonymous and one request can be
// signed by several users in turn.
Message withUser(Message message, const QString &user, const QString &password)
{
    message.setUser(user, password);
    return message;
}

Message fileNameMessage(qint16 type, const QString &fileName)
{
    Message message(type);
    message.fileName = fileName;
    return message;
}

// With the default empty hash the commit names no base and is not compared with the stored copy.
// That is why a test can commit twice to one page without asking for its hash in between.
Message commit(const QString &fileName, const QByteArray &content, const QString &fileHash = QString(),
               const QString &comment = QStringLiteral("a change"))
{
    Message message(Message::fileData);
    message.fileName = fileName;
    message.fileBytes = content;
    message.fileHash = fileHash;
    message.comment = comment;
    return message;
}

// Entries after the three header lines of a revision file.
QList<QByteArray> logEntries(const LocalStore &files, const QString &name)
{
    // A log ends with a line feed, so the split leaves an empty last piece that must go before
    // entries are counted. A missing or empty log has fewer than three lines, and mid(3) then
    // gives an empty list.
    QList<QByteArray> lines = readWholeFile(files.localPath(logName(name), PathOnly)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(3);
}

// The bytes an answer takes in a frame: the frame status and the message.
qint64 frameLength(const Message &message)
{
    // The two bytes added are the qint16 frame status that stands before the message. Tests
    // compare this sum directly with Connection::maximumBlockSize.
    return qint64(sizeof(qint16)) + serialised(message).size();
}

// While it lives, no file can be opened: the soft limit of open files is the lowest
// free descriptor, as when a server has run out of them.
class FileDescriptorsExhausted
{
public:
    FileDescriptorsExhausted()
    {
        valid = getrlimit(RLIMIT_NOFILE, &saved) == 0;
        // dup() returns the lowest free descriptor number, say 12 when 0 to 11 are open. The copy
        // is closed at once, as only its number is wanted.
        const int lowestFree = dup(0);
        if (lowestFree < 0)
            valid = false;
        else
            close(lowestFree);
        rlimit lowered = saved;
        // The soft limit is one above the highest number a new descriptor may get. With a limit of
        // 12 and 0 to 11 in use, the next open fails, while descriptors already open go on
        // working. If dup() failed, valid is already false and the limit is not touched.
        lowered.rlim_cur = rlim_t(lowestFree);
        valid = valid && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~FileDescriptorsExhausted()
    {
        // Only the soft limit was lowered, and an ordinary process may raise that again up to its
        // hard limit. When the constructor did not succeed there is nothing to put back.
        if (valid)
            setrlimit(RLIMIT_NOFILE, &saved);
    }
    FileDescriptorsExhausted(const FileDescriptorsExhausted &) = delete;
    FileDescriptorsExhausted &operator=(const FileDescriptorsExhausted &) = delete;
    // Must be checked before a test relies on the shortage: when false, files can still be opened
    // and the test would prove nothing.
    bool isValid() const { return valid; }

private:
    rlimit saved{};
    bool valid = false;
};

} // namespace

// The server's rules without any socket: each request is written and read as it
// travels, then answered by the handler, and the store shows what it did.
class TestRequestHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each data row, not only around each function, so no
    // row sees pages or accounts left by another. A slot ending in _data fills the table for the
    // slot of the same name.
    void init();
    void cleanup();

    void userCheck_data();
    void userCheck();
    void readRights_data();
    void readRights();
    void rightsMatrix_data();
    void rightsMatrix();
    void commitWithoutHashIsStored();
    void commitOnCurrentCopyReplacesIt();
    void acknowledgedCommitIsInTheFiles();
    void forbiddenCommitStoresNothing_data();
    void forbiddenCommitStoresNothing();
    void commitOnCreationTemplate_data();
    void commitOnCreationTemplate();
    void emptyContentStoresEmptyFile();
    void unwritableTargetFails();
    void valuePageCommit_data();
    void valuePageCommit();
    void valuePageIsRead();
    void pageOperations_data();
    void pageOperations();
    void deleteAnswerNamesTheTrashCopy();
    void uncleanNamesAreOnePage_data();
    void uncleanNamesAreOnePage();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
    void unreadablePageIsAFailure();
    void longCommentsAreRefused_data();
    void longCommentsAreRefused();
    void longLogIsCutToItsNewestEntries();
    void contributionsLogIsCutToItsNewestEntries_data();
    void contributionsLogIsCutToItsNewestEntries();
    void allPagesListIsCutToAFrame();
    void hashListMustFitInAFrame();
    void accounts();
    void unknownTypesGetNoAnswer();

private:
    // Sends the request through serialisation first, so a field that does not survive the wire
    // format is lost here as it would be for a real client.
    RequestHandler::Reply reply(const Message &request, const QString &sender = anonymousSender) const
    {
        return handler->reply(overTheWire(request), sender);
    }
    qint16 answerType(const Message &request, const QString &sender = anonymousSender) const
    {
        return reply(request, sender).answer.type;
    }
    // Commits as Anna, whose level 5 lets her write to the trash and to other users' pages as
    // well. It names no base, so it also replaces an existing page and adds a revision. A failed
    // check leaves only this helper: the test is marked as failed but its body goes on.
    void store(const QString &name, const QByteArray &content) const
    {
        QCOMPARE(answerType(withUser(commit(name, content), "Anna", annaPassword)),
                 qint16(Message::fileReceived));
    }

    // What the store holds under a page's name, on either engine; on the file store,
    // read from the data folder's files themselves.
    QByteArray stored(const QString &name) const
    {
        if (!TestEngine::onDatabase())
            return readWholeFile(server->files.localPath(name, PathOnly));
        // On a database, a page that cannot be read gives empty bytes, just as an empty page does.
        // Tests that must tell the two apart ask isStored() too.
        QByteArray content;
        return server->pages.read(PageName(name), &content) ? content : QByteArray();
    }
    bool isStored(const QString &name) const
    {
        if (!TestEngine::onDatabase())
            return QFileInfo::exists(server->files.localPath(name, PathOnly));
        return server->pages.exists(PageName(name));
    }
    // Whether anything of the page is kept: its content or its log.
    bool hasAnyOf(const QString &name) const
    {
        // The file store is asked for the page's folder rather than its content file, so a log
        // left behind without content counts too. The database has no folder to ask for, so
        // content and log are looked up one by one.
        if (!TestEngine::onDatabase())
            return QFileInfo::exists(server->files.localPath(name, DirectoryPath));
        return server->pages.exists(PageName(name)) || server->pages.exists(PageName(logName(name)));
    }
    QString storedHash(const QString &name) const
    {
        if (!TestEngine::onDatabase())
            return server->files.storedFileHash(name);
        return server->pages.hash(PageName(name));
    }
    // Puts content in the store without a revision, as a file laid into the data folder.
    bool seed(const QString &name, const QByteArray &content) const
    {
        // Goes past the handler and its rules, so a test can write what no user may commit, such
        // as a whole log under en/A.html>log.
        if (!TestEngine::onDatabase())
            return writeWholeFile(server->files.localPath(name, CreatePath), content);
        return server->pages.replace(PageName(name), content);
    }
    QList<QByteArray> entriesOf(const QString &name) const
    {
        if (!TestEngine::onDatabase())
            return logEntries(server->files, name);
        // On a database the log is itself read as a page, under its log name, then trimmed the
        // same way as in logEntries().
        QList<QByteArray> lines = stored(logName(name)).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.mid(3);
    }

    // The order matters: members are destroyed in reverse, so the handler goes before the store it
    // was built on, and the store before the engine and the home folder. cleanup() releases them
    // in that order too.
    std::unique_ptr<TemporaryHome> home;
    TestEngine engine;
    std::unique_ptr<TemporaryEngineStore> server;
    std::unique_ptr<RequestHandler> handler;
};

void TestRequestHandler::init()
{
    // Without a usable engine the test is skipped with the reason given, not failed, and nothing
    // below is set up.
    if (!TestEngine::unavailable().isEmpty())
        QSKIP(qPrintable(TestEngine::unavailable()));
    // The temporary home must exist before the store is made, and the handler needs the store's
    // pages and users.
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    server = std::make_unique<TemporaryEngineStore>(engine);
    QVERIFY(server->isValid());
    handler = std::make_unique<RequestHandler>(server->pages, server->users, 0);
    // The rules, not the cost of a password hash, are tested here.
    server->users.setPasswordIterations(1000);
    // Anna has to be made before Bob: the same call gives the first account level 5 and the next
    // one level 1. The two level checks below guard this, since the expected answers of the rights
    // tests depend on it. The iteration count is lowered before either password is hashed.
    QCOMPARE(server->users.createUserAccount(QStringLiteral("Anna"), sha1Hex(annaPassword)),
             int(AccountDone));
    QCOMPARE(server->users.createUserAccount(QStringLiteral("Bob"), sha1Hex(bobPassword)),
             int(AccountDone));
    QCOMPARE(server->users.userLevel(QStringLiteral("Anna")), 5);
    QCOMPARE(server->users.userLevel(QStringLiteral("Bob")), 1);
}

// The handler goes first because it works on the store, and the store goes before the databases
// are dropped, so that nothing still uses them. reset() on an empty pointer does nothing, so this
// also holds when init() stopped early.
void TestRequestHandler::cleanup()
{
    handler.reset();
    server.reset();
    engine.dropDatabases();
    home.reset();
}

// The user header is checked on ordinary requests, including plain reads that an anonymous client
// could make. For createUser and authenticateUser the name and password are the subject of the
// request, so a mismatch there is left to their own answers and does not refuse the connection.
void TestRequestHandler::userCheck_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<bool>("fails");

    const Message ask = fileNameMessage(Message::askFile, "en/A");
    QTest::newRow("anonymous") << ask << false;
    QTest::newRow("right password") << withUser(ask, "Anna", annaPassword) << false;
    QTest::newRow("wrong password") << withUser(ask, "Anna", bobPassword) << true;
    QTest::newRow("unknown user") << withUser(ask, "Nobody", annaPassword) << true;
    QTest::newRow("case matters") << withUser(ask, "anna", annaPassword) << true;
    QTest::newRow("createUser is not checked")
        << withUser(Message(Message::createUser), "Anna", bobPassword) << false;
    QTest::newRow("authenticateUser is not checked")
        << withUser(Message(Message::authenticateUser), "Anna", bobPassword) << false;
    Message deleted = withUser(fileNameMessage(Message::deleteFile, "en/A"), "Bob", annaPassword);
    deleted.comment = "c";
    QTest::newRow("wrong password on a delete") << deleted << true;
    QTest::newRow("wrong password on a commit") << withUser(commit("en/A", "text"), "Bob", annaPassword)
                                                << true;
}

// A user header with a wrong password closes the connection and nothing is done.
void TestRequestHandler::userCheck()
{
    QFETCH(Message, message);
    QFETCH(bool, fails);
    // Looks at the outcome and not at the answer's type, because a wrong password is no answer at
    // all but a refusal. No row makes a valid commit, so en/A must be absent after each of them,
    // the accepted ones included.
    const RequestHandler::Reply answer = reply(message);
    QCOMPARE(answer.outcome == RequestHandler::refused, fails);
    QVERIFY(!hasAnyOf("en/A"));
}

// Shows that the trash needs more than level 1, and that the page holding the user accounts stays
// unreadable even at level 5.
void TestRequestHandler::readRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");

    QTest::newRow("a page, anonymous") << "" << "" << "en/A" << true;
    QTest::newRow("the trash, anonymous") << "" << "" << "trash/en/T" << false;
    QTest::newRow("the trash, level 1") << "Bob" << bobPassword << "trash/en/T" << false;
    QTest::newRow("the trash, level 5") << "Anna" << annaPassword << "trash/en/T" << true;
    QTest::newRow("the user file, level 5") << "Anna" << annaPassword << userFilePage << false;
}

// What may not be read is answered as if it did not exist, by hash and by content.
void TestRequestHandler::readRights()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, name);
    QFETCH(bool, readable);
    store("en/A", "page A");
    // Laid in directly, so the trashed page exists without a delete having taken place. Only then
    // does "not found" for Bob prove that the page was hidden and not simply missing.
    QVERIFY(seed("trash/en/T", "trashed"));

    // The hash is asked with a leading slash and the content without one, so both spellings must
    // meet the same rule. For Bob, /trash/en/T comes back with notFoundHash and trash/en/T with
    // fileNotFound. Each answer repeats the name as it was asked.
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{QLatin1Char('/') + name};
    Message file = fileNameMessage(Message::askFile, name);
    if (!user.isEmpty()) {
        hashes.setUser(user, password);
        file.setUser(user, password);
    }
    const Message hashAnswer = reply(hashes).answer;
    QCOMPARE(hashAnswer.type, qint16(Message::fileHashList));
    QCOMPARE(hashAnswer.fileNames, hashes.fileNames);
    // Compared in both directions: an unreadable page must have the not-found hash, and a readable
    // one must not have it.
    QCOMPARE(hashAnswer.fileHashes.value(0) == PageNames::notFoundHash, !readable);
    if (readable)
        QCOMPARE(hashAnswer.fileHashes.value(0), storedHash(name));

    const Message fileAnswer = reply(file).answer;
    QCOMPARE(fileAnswer.fileName, name);
    QCOMPARE(fileAnswer.type, qint16(readable ? Message::fileData : Message::fileNotFound));
    if (readable)
        QCOMPARE(fileAnswer.fileBytes, stored(name));
}

namespace {

const QString carlPassword = QStringLiteral("carl-pw");
const QString danPassword = QStringLiteral("dan-pw");
const QString evePassword = QStringLiteral("eve-pw");

// The values index the names array in rightsMatrix_data(), so the order here must match the words
// there. They travel through the test table as int and are cast back in rightsMatrix().
enum class Operation { read, write, rename, remove };

// An unknown name gives an empty password. Anonymous rows do not get here, as asUser() leaves
// their message unsigned.
QString passwordOf(const QString &user)
{
    static const QMap<QString, QString> passwords{{"Anna", annaPassword}, {"Bob", bobPassword},
                                                  {"Carl", carlPassword}, {"Dan", danPassword},
                                                  {"Eve", evePassword}};
    return passwords.value(user);
}

} // namespace

void TestRequestHandler::rightsMatrix_data()
{
    QTest::addColumn<QString>("user");  // empty: anonymous
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("allowed");

    // Levels: anonymous 0, Bob 1, Carl 2, Anna 5, Dan -1, Eve -2.
    const int read = int(Operation::read), write = int(Operation::write);
    const int rename = int(Operation::rename), remove = int(Operation::remove);
    // Rows come mostly in pairs that lie on either side of a limit. Dan at -1 still reads but no
    // longer writes, and Eve at -2 does not even read. Carl at 2 may rename en/Page but not delete
    // it, nor touch user/Bob, which Bob himself and Anna may write. The talk page of user/Bob is
    // open to anonymous writers, while protected, log and virtual pages are closed even to Anna.
    const struct Row { const char *user; int operation; const char *page; bool allowed; } rows[] = {
        {"", write, "en/Page", true},          {"Bob", write, "en/Page", true},
        {"Dan", write, "en/Page", false},      {"Dan", read, "en/Page", true},
        {"Eve", read, "en/Page", false},       {"", read, "trash/en/T", false},
        {"Anna", read, "trash/en/T", true},    {"", write, "user/Bob", false},
        {"Bob", write, "user/Bob", true},      {"Carl", write, "user/Bob", false},
        {"Anna", write, "user/Bob", true},     {"", write, "user/Bob>talk", true},
        {"Bob", write, "trash/en/T", false},   {"Anna", write, "trash/en/T", true},
        {"Anna", write, "protected/p", false}, {"Anna", write, "en/Page>log", false},
        {"Anna", write, "virtual/status", false},
        {"", remove, "en/Page", false},        {"Carl", remove, "en/Page", false},
        {"Anna", remove, "en/Page", true},     {"", rename, "en/Page", false},
        {"Bob", rename, "en/Page", false},     {"Carl", rename, "en/Page", true},
        {"Carl", rename, "user/Bob", false},   {"Anna", rename, "user/Bob", true},
    };
    const char *names[] = {"reads", "writes", "renames", "deletes"};
    for (const Row &row : rows) {
        // An empty user name is shown as "anonymous", so a failing row reads as a sentence, such
        // as "Carl renames en/Page".
        const QString who = *row.user ? QString(row.user) : QString("anonymous");
        QTest::addRow("%s %s %s", qPrintable(who), names[row.operation], row.page)
            << QString(row.user) << row.operation << QString(row.page) << row.allowed;
    }
}

// Who may do what where, as the handler answers it.
void TestRequestHandler::rightsMatrix()
{
    QFETCH(QString, user);
    QFETCH(int, operation);
    QFETCH(QString, page);
    QFETCH(bool, allowed);
    const QList<std::pair<QString, QString>> levels{{"Carl", "2"}, {"Dan", "-1"}, {"Eve", "-2"}};
    // Levels are set as a client would do it, by Anna committing to the user's value page. The
    // account must exist first, and each level lies below her own 5, as the handler demands.
    for (const auto &[name, level] : levels) {
        QCOMPARE(server->users.createUserAccount(name, sha1Hex(passwordOf(name))), int(AccountDone));
        QCOMPARE(answerType(withUser(commit("value/user/" + name + "/rights", level.toUtf8()), "Anna",
                                     annaPassword)),
                 qint16(Message::fileReceived));
    }
    // Makes sure that a negative level was taken with its sign. Otherwise the rows for Dan and Eve
    // would test the wrong levels.
    QCOMPARE(server->users.userLevel("Eve"), -2);
    // The three pages exist before the operation, so a refusal in their rows comes from the rights
    // and not from a missing page.
    for (const QString existing : {"en/Page", "user/Bob", "trash/en/T"})
        store(existing, "stored");

    const auto asUser = [&](Message message) {
        return user.isEmpty() ? message : withUser(message, user, passwordOf(user));
    };
    switch (Operation(operation)) {
    case Operation::read: {
        const Message answer = reply(asUser(fileNameMessage(Message::askFile, page))).answer;
        QCOMPARE(answer.type == Message::fileData, allowed);
        break;
    }
    case Operation::write:
        // The answer and the store must agree. A write that is refused but stored, or accepted but
        // lost, fails one of the two checks. The text differs from the "stored" put there before,
        // so an untouched page is recognised.
        QCOMPARE(answerType(asUser(commit(page, "changed"))) == Message::fileReceived, allowed);
        QCOMPARE(stored(page) == "changed", allowed);
        break;
    case Operation::rename: {
        Message rename = fileNameMessage(Message::renameFile, page);
        // The target stays beside the source, for example user/Bob_moved, and does not exist
        // beforehand, so finding it afterwards proves the move.
        rename.newFileName = page + "_moved";
        QCOMPARE(reply(asUser(rename)).answer.status == Message::done, allowed);
        QCOMPARE(isStored(page + "_moved"), allowed);
        break;
    }
    case Operation::remove:
        QCOMPARE(reply(asUser(fileNameMessage(Message::deleteFile, page))).answer.status == Message::done,
                 allowed);
        QCOMPARE(isStored(page), !allowed);
        break;
    }
}

void TestRequestHandler::commitWithoutHashIsStored()
{
    // The name is sent with a leading slash: the answer repeats it as sent, while the page is kept
    // under en/A. The first commit is revision 0, and its text is kept twice, as the page and as
    // en/A>old0.
    const RequestHandler::Reply answer =
        reply(withUser(commit("/en/A", "first text", QString(), "my comment"), "Anna", annaPassword));
    QCOMPARE(answer.outcome, RequestHandler::answered);
    QCOMPARE(answer.answer.type, qint16(Message::fileReceived));
    QCOMPARE(answer.answer.fileName, QString("/en/A"));
    QCOMPARE(stored("en/A"), QByteArray("first text"));
    QCOMPARE(stored("en/A>old0"), QByteArray("first text"));
    const QList<QByteArray> entries = entriesOf("en/A");
    QCOMPARE(entries.size(), 1);
    // An entry is the revision, the time, the user and the comment, parted by spaces. Field 1 is
    // passed over because the time changes from run to run. The comment may hold spaces itself, so
    // everything from field 3 on is joined again.
    const QList<QByteArray> fields = entries.first().split(' ');
    QCOMPARE(fields.value(0), QByteArray("0"));
    QCOMPARE(fields.value(2), QByteArray("Anna"));
    QCOMPARE(fields.mid(3).join(' '), QByteArray("my comment"));
}

void TestRequestHandler::commitOnCurrentCopyReplacesIt()
{
    // The first text is longer than the second, so bytes left over from it would show if the page
    // were overwritten without being shortened.
    store("en/A", "a long first version of the page");
    QCOMPARE(entriesOf("en/A").size(), 1);

    // An anonymous commit is made in the name of the sender's address.
    QCOMPARE(answerType(commit("en/A", "short", storedHash("en/A"))),
             qint16(Message::fileReceived));
    QCOMPARE(stored("en/A"), QByteArray("short"));
    const QList<QByteArray> entries = entriesOf("en/A");
    QCOMPARE(entries.size(), 2);
    QVERIFY2(entries.last().startsWith("1 "), entries.last().constData());
    QCOMPARE(entries.last().split(' ').value(2), QByteArray("127.0.0.1"));
}

namespace {

QByteArray lastLine(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // For an empty text the index is -1, and value() then returns an empty array where at() would
    // stop the program.
    return lines.value(lines.size() - 1);
}

} // namespace

// When reply() has answered fileReceived, the data folder's files already hold the
// content, the revision's old copy and its entry in the page's log, the committer's
// contributions and the recent changes.
void TestRequestHandler::acknowledgedCommitIsInTheFiles()
{
    // On the file store the page's folder is the SHA-1 of its name under the data directory, with
    // the content in main, each revision in old and its number, and the entries in log. The paths
    // are spelled out here on purpose, not asked from the store, so a change of the layout on disk
    // fails this test.
    const QString data = server->files.dataDirectory() + '/';
    const QString page = "en/Kept.html";
    const QString folder = data + sha1Hex(page) + '/';
    // On the file store, each file is read where the data folder keeps it.
    const auto held = [this](const QString &file, const QString &name) {
        return TestEngine::onDatabase() ? stored(name) : readWholeFile(file);
    };
    // Both lists get one entry per commit, whatever page it was made to: the contributions in the
    // folder of user/Anna, the recent changes in the folder of virtual/recent.
    const QList<QPair<QString, QString>> lists{
        {data + sha1Hex("user/Anna") + "/contrib.log", contributionsLogName("Anna")},
        {data + sha1Hex("virtual/recent") + "/log", PageNames::recentChangesLog}};
    // Empty for the first commit, which has no predecessor. After that it is the hash of the
    // content just stored, so each commit is made on the newest copy.
    QString base;
    for (int revision = 0; revision < 3; ++revision) {
        const QByteArray content = "version " + QByteArray::number(revision);
        const QByteArray comment = "change " + QByteArray::number(revision);
        QCOMPARE(answerType(withUser(commit(page, content, base, comment), "Anna", annaPassword)),
                 qint16(Message::fileReceived));
        QCOMPARE(held(folder + "main", page), content);
        QCOMPARE(held(folder + "old" + QString::number(revision), oldRevisionName(page, revision)), content);
        const QByteArray logEntry = lastLine(held(folder + "log", logName(page)));
        QVERIFY2(logEntry.startsWith(QByteArray::number(revision) + ' '), logEntry.constData());
        QVERIFY2(logEntry.endsWith(" Anna " + comment), logEntry.constData());
        // Entries of the shared lists start with the page name, unlike those of the page's own
        // log. The second commit is listed as "en/Kept.html 1 ", then the time, the user and the
        // comment.
        const QByteArray listed = page.toUtf8() + ' ' + QByteArray::number(revision) + ' ';
        for (const auto &list : lists) {
            const QByteArray entry = lastLine(held(list.first, list.second));
            QVERIFY2(entry.startsWith(listed) && entry.endsWith(" Anna " + comment), qPrintable(list.second));
        }
        base = sha1HexOfBytes(content);
    }
}

// Four grounds for refusal. In the second row a base is named though the page does not exist and
// has no template, so there is nothing the hash could match. The last two rows name no base, so it
// is the right to write that decides.
void TestRequestHandler::forbiddenCommitStoresNothing_data()
{
    QTest::addColumn<bool>("pageExists");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("fileHash");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("outdated copy") << true << "en/A" << sha1HexOfBytes("older") << "Anna" << annaPassword;
    QTest::newRow("no stored copy to compare")
        << false << "en/A" << sha1HexOfBytes("older") << "Anna" << annaPassword;
    QTest::newRow("no right to write") << true << "user/Anna" << QString() << "Bob" << bobPassword;
    QTest::newRow("never writable") << false << "virtual/status" << QString() << "Anna" << annaPassword;
}

void TestRequestHandler::forbiddenCommitStoresNothing()
{
    QFETCH(bool, pageExists);
    QFETCH(QString, pageName);
    QFETCH(QString, fileHash);
    QFETCH(QString, user);
    QFETCH(QString, password);

    if (pageExists)
        store(pageName, "stored");
    // The state is taken after the setup commit and compared after the refusal: content, number of
    // log entries and existence must all stay as they were.
    const QByteArray before = stored(pageName);
    const int entriesBefore = entriesOf(pageName).size();

    QCOMPARE(answerType(withUser(commit(pageName, "refused", fileHash), user, password)),
             qint16(Message::writingForbidden));
    QCOMPARE(stored(pageName), before);
    QCOMPARE(entriesOf(pageName).size(), entriesBefore);
    QCOMPARE(isStored(pageName), pageExists);
}

void TestRequestHandler::commitOnCreationTemplate_data()
{
    QTest::addColumn<QByteArray>("existingContent");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("answerType");

    // In this table 6 is the answer when the edit is stored and 8 when it is not, as the expected
    // content in the test shows. French has no template of its own here, so fr/Neuf.html is
    // compared with the general create.html. en/NoTemplate is neither an .html page nor a talk
    // page and so matches no template. Once a page exists only its own content counts, even if the
    // base equals the template.
    QTest::newRow("new page from its template")
        << QByteArray() << "en/Fresh.html" << QByteArray("english template") << 6;
    QTest::newRow("new talk page from the html template")
        << QByteArray() << "/en/Fresh>talk" << QByteArray("english template") << 6;
    QTest::newRow("template without language prefix")
        << QByteArray() << "fr/Neuf.html" << QByteArray("general template") << 6;
    QTest::newRow("existing page compares with itself")
        << QByteArray("stored") << "en/Fresh.html" << QByteArray("english template") << 8;
    QTest::newRow("page that gets no template")
        << QByteArray() << "en/NoTemplate" << QByteArray("english template") << 8;
    QTest::newRow("other base") << QByteArray() << "en/Fresh.html" << QByteArray("something else") << 8;
}

void TestRequestHandler::commitOnCreationTemplate()
{
    QFETCH(QByteArray, existingContent);
    QFETCH(QString, pageName);
    QFETCH(QByteArray, base);
    // This local hides the member function of the same name, so the calls below have to be written
    // as this->answerType().
    QFETCH(int, answerType);

    // Both templates are present in every row, so the language's own one must win over the general
    // one for pages under en.
    QVERIFY(seed("en/create.html", "english template"));
    QVERIFY(seed("create.html", "general template"));
    if (!existingContent.isEmpty())
        QCOMPARE(this->answerType(commit(pageName, existingContent)), qint16(Message::fileReceived));

    QCOMPARE(int(this->answerType(commit(pageName, "edited", sha1HexOfBytes(base)))), answerType);
    // After a refusal the page must hold what it held before, which is nothing at all in the rows
    // without existing content.
    const QByteArray expected = answerType == 6 ? QByteArray("edited") : existingContent;
    QCOMPARE(stored(pageName), expected);
}

void TestRequestHandler::emptyContentStoresEmptyFile()
{
    // The page starts with text, so the empty commit has something to remove. An empty content is
    // a normal revision and no delete: the page stays, with a size of 0 and a second log entry.
    QCOMPARE(answerType(commit("en/A", "not empty yet")), qint16(Message::fileReceived));
    QCOMPARE(answerType(commit("en/A", QByteArray(), storedHash("en/A"))),
             qint16(Message::fileReceived));
    QVERIFY(isStored("en/A"));
    QCOMPARE(stored("en/A").size(), 0);
    QCOMPARE(entriesOf("en/A").size(), 2);
}

void TestRequestHandler::unwritableTargetFails()
{
    if (TestEngine::onDatabase())
        QSKIP("a folder in a page file's place is a fault of the file store");
    // A directory now stands where the page's content file belongs, so writing that file must
    // fail. The failure has to come before the log is written, since no entry may tell of a commit
    // that was not kept.
    QVERIFY(QDir().mkpath(server->files.localPath("en/A", PathOnly)));
    QCOMPARE(answerType(commit("en/A", "text")), qint16(Message::writingFailed));
    QCOMPARE(entriesOf("en/A").size(), 0);
}

void TestRequestHandler::valuePageCommit_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("answerType");
    QTest::addColumn<int>("bobLevel");

    // Here 6 goes with a changed level and 9 with an unchanged one. Anna at level 5 can set 2 or 4
    // but not 5, because the new level must lie below her own. In the last row Bob aims at Anna,
    // and the last column still gives Bob's own level, which stays at 1.
    QTest::newRow("level 5 raises Bob")
        << "Anna" << annaPassword << "/value/user/Bob/rights" << QByteArray("2") << 6 << 2;
    QTest::newRow("without the slash")
        << "Anna" << annaPassword << "value/user/Bob/rights" << QByteArray("4") << 6 << 4;
    QTest::newRow("not above the requester")
        << "Anna" << annaPassword << "value/user/Bob/rights" << QByteArray("5") << 9 << 1;
    QTest::newRow("not a number")
        << "Anna" << annaPassword << "value/user/Bob/rights" << QByteArray("two") << 9 << 1;
    QTest::newRow("level 1 cannot change anyone")
        << "Bob" << bobPassword << "value/user/Anna/rights" << QByteArray("0") << 9 << 1;
}

// A commit to a value page changes the value; nothing is stored under its name.
void TestRequestHandler::valuePageCommit()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, pageName);
    QFETCH(QByteArray, content);
    QFETCH(int, answerType);
    QFETCH(int, bobLevel);

    QCOMPARE(int(this->answerType(withUser(commit(pageName, content), user, password))), answerType);
    QCOMPARE(server->users.userLevel("Bob"), bobLevel);
    // Holds for accepted and refused commits alike: the value lives in the user table, so neither
    // content nor log may appear under the page's name.
    QVERIFY(!hasAnyOf(pageName));
}

void TestRequestHandler::valuePageIsRead()
{
    // The value comes as text in fileContent, not in fileBytes as a stored page does. Value and
    // virtual pages are made when asked for, so their hash is the fixed marker notFixedHash, with
    // or without a leading slash.
    const Message answer = reply(fileNameMessage(Message::askFile, "value/user/Anna/rights")).answer;
    QCOMPARE(answer.type, qint16(Message::fileData));
    QCOMPARE(answer.fileContent, QString("5"));
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"value/user/Anna/rights", "virtual/status", "/virtual/allpages"};
    QCOMPARE(reply(hashes).answer.fileHashes, QStringList(3, PageNames::notFixedHash));
}

void TestRequestHandler::pageOperations_data()
{
    QTest::addColumn<Message>("request");
    QTest::addColumn<qint16>("type");
    QTest::addColumn<qint16>("status");
    // The name under which the page's current content must be found afterwards: en/A itself after
    // a refusal or a revert, the new name after a rename, the trash name after a delete.
    QTest::addColumn<QString>("shownAfter");

    Message rename = fileNameMessage(Message::renameFile, "/en/A");
    rename.newFileName = "en/B";
    Message revert = fileNameMessage(Message::revertFile, "en/A");
    revert.revision = 0;
    QTest::newRow("anonymous delete") << fileNameMessage(Message::deleteFile, "en/A")
                                      << qint16(Message::deleteFile) << qint16(Message::failed) << "en/A";
    QTest::newRow("delete") << withUser(fileNameMessage(Message::deleteFile, "en/A"), "Anna", annaPassword)
                            << qint16(Message::deleteFile) << qint16(Message::done) << "trash/en/A";
    QTest::newRow("level 1 rename") << withUser(rename, "Bob", bobPassword) << qint16(Message::renameFile)
                                    << qint16(Message::failed) << "en/A";
    QTest::newRow("rename") << withUser(rename, "Anna", annaPassword) << qint16(Message::renameFile)
                            << qint16(Message::done) << "en/B";
    QTest::newRow("revert") << withUser(revert, "Anna", annaPassword) << qint16(Message::revertFile)
                            << qint16(Message::done) << "en/A";
    // A missing page is told apart from a missing right: the answer has the type fileNotFound,
    // whereas a refused delete keeps the type deleteFile and has the status failed.
    QTest::newRow("delete of a missing page")
        << withUser(fileNameMessage(Message::deleteFile, "en/Missing"), "Anna", annaPassword)
        << qint16(Message::fileNotFound) << qint16(Message::asked) << "en/A";
}

void TestRequestHandler::pageOperations()
{
    QFETCH(Message, request);
    QFETCH(qint16, type);
    QFETCH(qint16, status);
    QFETCH(QString, shownAfter);
    // Two commits give the revisions 0 and 1. Reverting to 0 must bring back "first", while the
    // other operations carry or leave the newest text, "second".
    store("en/A", "first");
    store("en/A", "second");

    const Message answer = reply(request).answer;
    QCOMPARE(answer.type, type);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.fileName, request.fileName);
    const QByteArray expected = request.type == Message::revertFile ? "first" : "second";
    QCOMPARE(stored(shownAfter), expected);
}

// Each delete of one name answers the trash name its copy took.
void TestRequestHandler::deleteAnswerNamesTheTrashCopy()
{
    const Message remove = withUser(fileNameMessage(Message::deleteFile, "en/A"), "Anna", annaPassword);
    for (const QString trashed : {"trash/en/A", "trash/>2/en/A", "trash/>3/en/A"}) {
        // Each round stores the trash name it expects as the content. The loop at the end can then
        // see that the second and third deletes took >2 and >3 and did not overwrite an earlier
        // copy.
        store("en/A", trashed.toUtf8());
        const Message answer = reply(remove).answer;
        QCOMPARE(answer.status, qint16(Message::done));
        QCOMPARE(answer.newFileName, trashed);
    }
    for (const QString trashed : {"trash/en/A", "trash/>2/en/A", "trash/>3/en/A"})
        QCOMPARE(stored(trashed), trashed.toUtf8());
}

// Covers dot folders, doubled slashes, a folder entered and left again, and a trailing slash, each
// for a spelling that must lead to en/A or en/A.html.
void TestRequestHandler::uncleanNamesAreOnePage_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("clean");
    QTest::newRow("a dot folder") << "en/./A" << "en/A";
    QTest::newRow("a doubled slash") << "/en//A" << "en/A";
    QTest::newRow("a folder and back") << "en/x/../A" << "en/A";
    QTest::newRow("a dot folder before a page") << "en/./A.html" << "en/A.html";
    QTest::newRow("a trailing slash") << "en/A.html/" << "en/A.html";
    QTest::newRow("a doubled slash before a page") << "en//A.html" << "en/A.html";
    QTest::newRow("a folder and back before a page") << "en/x/../A.html" << "en/A.html";
}

// A name is stored, logged and served under its one clean name, whatever way it was
// written; a name that leaves the store is refused.
void TestRequestHandler::uncleanNamesAreOnePage()
{
    QFETCH(QString, asked);
    QFETCH(QString, clean);
    const Message answer = reply(withUser(commit(asked, "text"), "Anna", annaPassword)).answer;
    QCOMPARE(answer.type, qint16(Message::fileReceived));
    QCOMPARE(answer.fileName, asked);
    QCOMPARE(stored(clean), QByteArray("text"));
    QCOMPARE(entriesOf(clean).size(), 1);
    const QDir data(server->files.dataDirectory());
    // No folder may exist under the hash of the name as written. For "/en//A" that would be the
    // SHA-1 of "en//A", a second page beside the real one.
    QVERIFY(!QFileInfo::exists(data.filePath(sha1Hex(withoutLeadingSlash(asked)))));

    // A second commit through the alias, on the copy it was served, is the next
    // revision of the same page, and every list names that page alone.
    QCOMPARE(answerType(withUser(commit(asked, "more text", sha1HexOfBytes("text")), "Anna", annaPassword)),
             qint16(Message::fileReceived));
    QCOMPARE(stored(clean), QByteArray("more text"));
    QCOMPARE(entriesOf(clean).size(), 2);
    // Two commits through the alias must give two recent changes, both under the clean name. The
    // list of all pages is compared as a whole, so an extra line for the alias would fail too.
    const QList<QByteArray> recent = entriesOf("virtual/recent");
    QCOMPARE(recent.size(), 2);
    for (const QByteArray &entry : recent)
        QCOMPARE(entry.split(' ').value(0), clean.toUtf8());
    const QString allPages = reply(fileNameMessage(Message::askFile, "virtual/allpages")).answer.fileContent;
    QCOMPARE(allPages, QString("== List of all pages ==\n* [[/%1]]\n").arg(clean));

    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{asked};
    QCOMPARE(reply(hashes).answer.fileHashes, QStringList{storedHash(clean)});
    const Message file = reply(fileNameMessage(Message::askFile, asked)).answer;
    QCOMPARE(file.fileName, asked);
    QCOMPARE(file.fileBytes, QByteArray("more text"));

    // The first ".." leads from en to the top of the store and the second one above it, so no
    // clean name exists and the commit is refused.
    QCOMPARE(answerType(withUser(commit("en/../../A", "outside"), "Anna", annaPassword)),
             qint16(Message::writingForbidden));
}

void TestRequestHandler::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("character");
    QTest::newRow("line feeds forging log lines") << "en/Forged.html\n3\n1700000000\nAdmin" << "\n";
    // The values include both ends of the refused ranges: 0x0000 and 0x001f, then 0x007f, 0x0080
    // and 0x009f, with two more from inside them. The test body checks that 0x00a0, the next
    // value, is accepted.
    const struct { const char *label; char16_t character; } rows[] = {
        {"NUL", 0x0000}, {"carriage return", 0x000d}, {"unit separator", 0x001f}, {"DEL", 0x007f},
        {"padding character", 0x0080}, {"next line", 0x0085}, {"application program command", 0x009f},
    };
    for (const auto &row : rows) {
        // Built from a QChar, so the NUL becomes a real character in the middle of the name and
        // does not end the string.
        const QString character(QChar(row.character));
        QTest::newRow(row.label) << "en/A" + character + ".html" << character;
    }
}

// A name with a control character is refused by every request, and nothing of it is
// stored or logged anywhere.
void TestRequestHandler::controlCharactersAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, character);
    store("en/A.html", "page A");
    const QDir data(server->files.dataDirectory());
    // The state of the store is recorded here, after the one valid commit and before the first
    // refused request. The same values are compared once all the requests are through, so a trace
    // left by any of them shows.
    const QStringList directoriesBefore = data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList pagesBefore = server->pages.pageNames();
    const QByteArray recentBefore = stored("virtual/recent>log");
    const QByteArray pageLogBefore = stored("en/A.html>log");
    const int accountsBefore = server->users.userCount();

    QCOMPARE(answerType(commit(name, "forged")), qint16(Message::writingForbidden));
    QCOMPARE(answerType(withUser(commit(name, "forged"), "Anna", annaPassword)),
             qint16(Message::writingForbidden));
    // The character sits in the user part of a value page. The refusal must come even though Anna
    // may set levels, and no account may be made on the way, which the user count checks.
    const QString valuePage = "value/user/Mallory" + character + "/rights";
    QCOMPARE(answerType(withUser(commit(valuePage, "-1"), "Anna", annaPassword)),
             qint16(Message::writingForbidden));

    Message hashes(Message::askFileHash);
    // A good and a bad name in one request: the bad one gets the not-found hash in its place, and
    // the good one still gets its real hash.
    hashes.fileNames = QStringList{"en/A.html", name};
    const Message hashAnswer = reply(hashes).answer;
    QCOMPARE(hashAnswer.fileNames, hashes.fileNames);
    QCOMPARE(hashAnswer.fileHashes,
             QStringList({storedHash("en/A.html"), PageNames::notFoundHash}));
    const Message fileAnswer = reply(fileNameMessage(Message::askFile, name)).answer;
    QCOMPARE(fileAnswer.type, qint16(Message::fileNotFound));
    QCOMPARE(fileAnswer.fileName, name);

    // The rename has a valid source and a bad target, while the revert and the delete carry the
    // bad name themselves. All three are signed by Anna, so a lack of rights cannot be the cause
    // of the failure.
    Message rename = withUser(fileNameMessage(Message::renameFile, "en/A.html"), "Anna", annaPassword);
    rename.newFileName = name;
    const Message revert = withUser(fileNameMessage(Message::revertFile, name), "Anna", annaPassword);
    const Message remove = withUser(fileNameMessage(Message::deleteFile, name), "Anna", annaPassword);
    for (const Message &operation : {rename, revert, remove}) {
        const Message answer = reply(operation).answer;
        QCOMPARE(answer.type, operation.type);
        QCOMPARE(answer.status, qint16(Message::failed));
    }

    QCOMPARE(data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), directoriesBefore);
    QCOMPARE(server->pages.pageNames(), pagesBefore);
    QCOMPARE(stored("virtual/recent>log"), recentBefore);
    QCOMPARE(stored("en/A.html>log"), pageLogBefore);
    QCOMPARE(stored("en/A.html"), QByteArray("page A"));
    QCOMPARE(server->users.userCount(), accountsBefore);

    // The first character after the control characters is an ordinary one.
    const QString spaced = QString("en/B") + QChar(0x00a0) + QString(".html");
    QCOMPARE(answerType(commit(spaced, "kept")), qint16(Message::fileReceived));
    QCOMPARE(reply(fileNameMessage(Message::askFile, spaced)).answer.fileBytes, QByteArray("kept"));
}

// A page that exists but cannot be opened, here because no file descriptor is left, is
// answered with a failure: never as an empty page, an empty hash or a missing page.
void TestRequestHandler::unreadablePageIsAFailure()
{
    if (TestEngine::onDatabase())
        QSKIP("a database keeps no file open per page: running out of descriptors is a file store's fault");
    store("en/A.html", "page A");
    QVERIFY(seed("en/create.html", "template"));
    const QString hash = storedHash("en/A.html");
    Message hashes(Message::askFileHash);
    hashes.fileNames = QStringList{"en/A.html", "en/Missing.html"};
    // Answers are only collected while no file can be opened, and checked after the block has
    // restored the limit, because reading the store for the checks needs descriptors again.
    std::vector<Message> answers;
    {
        FileDescriptorsExhausted exhausted;
        QVERIFY(exhausted.isValid());
        answers.push_back(reply(fileNameMessage(Message::askFile, "en/A.html")).answer);
        // This page does not exist, but its template does. As the store cannot be read, the answer
        // must be a failure here too, not fileNotFound.
        answers.push_back(reply(fileNameMessage(Message::askFile, "en/New.html")).answer);
        answers.push_back(reply(hashes).answer);
        // Names the right base, so the failure cannot be taken for an outdated copy. Afterwards
        // the old content and the single log entry must still be there.
        answers.push_back(reply(commit("en/A.html", "changed", hash)).answer);
    }
    for (int i : {0, 1}) {
        QCOMPARE(answers[i].type, qint16(Message::writingFailed));
        QVERIFY(answers[i].fileBytes.isEmpty());
    }
    QCOMPARE(answers[0].fileName, QString("en/A.html"));
    QCOMPARE(answers[1].fileName, QString("en/New.html"));
    QCOMPARE(answers[2].type, qint16(Message::fileHashList));
    // One unreadable page fails the whole list. A missing page normally has an empty hash, as the
    // last check shows, so an empty hash for en/A.html would tell the client that the page is
    // gone.
    QCOMPARE(answers[2].status, qint16(Message::failed));
    QVERIFY(answers[2].fileHashes.isEmpty());
    QCOMPARE(answers[3].type, qint16(Message::writingFailed));
    QCOMPARE(stored("en/A.html"), QByteArray("page A"));
    QCOMPARE(entriesOf("en/A.html").size(), 1);

    // With descriptors again, the same requests are answered.
    QCOMPARE(reply(fileNameMessage(Message::askFile, "en/A.html")).answer.fileBytes, QByteArray("page A"));
    QCOMPARE(reply(hashes).answer.fileHashes, QStringList({hash, QString()}));
}

void TestRequestHandler::longCommentsAreRefused_data()
{
    QTest::addColumn<qint16>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");

    // Each kind of request is tried at the bound and one character above it, so a bound that is
    // off by one fails either way.
    const int longest = RequestHandler::maximumCommentLength;
    for (const auto &[type, label] : {std::pair{qint16(Message::fileData), "commit"},
                                      std::pair{qint16(Message::renameFile), "rename"},
                                      std::pair{qint16(Message::revertFile), "revert"},
                                      std::pair{qint16(Message::deleteFile), "delete"}}) {
        QTest::addRow("%s, longest comment", label) << type << longest << true;
        QTest::addRow("%s, one character more", label) << type << longest + 1 << false;
    }
}

// A comment is logged whole in three logs: one longer than the stated bound is refused
// and nothing is done.
void TestRequestHandler::longCommentsAreRefused()
{
    QFETCH(qint16, type);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    store("en/A.html", "page A");
    // This character takes three bytes in UTF-8. The longest accepted comment is thus three times
    // as many bytes in the log, which shows that the bound counts characters and not bytes.
    const QString comment(length, QChar(0x4e00));

    Message request = withUser(fileNameMessage(type, "en/A.html"), "Anna", annaPassword);
    if (type == Message::fileData)
        request = withUser(commit("en/A.html", "changed", QString(), comment), "Anna", annaPassword);
    request.comment = comment;
    // Set for all four kinds, though only the rename is expected to move the page there.
    request.newFileName = "en/B.html";
    const Message answer = reply(request).answer;
    // A commit tells its result by the type of the answer, the other three by its status.
    if (type == Message::fileData)
        QCOMPARE(answer.type, qint16(accepted ? Message::fileReceived : Message::writingForbidden));
    else
        QCOMPARE(answer.status, qint16(accepted ? Message::done : Message::failed));

    // The log moves along with its page, so the entries are looked up under the new name after a
    // rename and under the trash name after a delete. After a refusal they are still at en/A.html,
    // with the first commit as the only entry.
    const QString shown = accepted && type == Message::renameFile ? "en/B.html"
                          : accepted && type == Message::deleteFile ? "trash/en/A.html"
                                                                    : "en/A.html";
    const QList<QByteArray> entries = entriesOf(shown);
    QCOMPARE(entries.size(), accepted ? 2 : 1);
    QCOMPARE(entries.last().endsWith(comment.toUtf8()), accepted);
}

namespace {

QByteArray logEntry(int revision, const QByteArray &comment)
{
    // Everything but the comment takes 19 bytes for a one-digit revision, and one byte more for
    // each further digit. logOfSize() measures this with an empty comment.
    return QByteArray::number(revision) + " 1700000000 Anna " + comment + '\n';
}

// A log of the page en/A.html with filler entries and a last entry that makes the
// whole log exactly size bytes long.
QByteArray logOfSize(qint64 size, int *entries)
{
    QByteArray log = "[Tavik Revision File]\n0\nen/A.html\n";
    const QByteArray filler(5000, 'x');
    int revision = 0;
    // Stops while there is still room for more than one filler entry, so the last entry always
    // gets a comment of positive length. For a size of 20000 the 34-byte header and two fillers of
    // 5019 bytes make 10072, and a third filler is not added, as 10072 + 10038 is not below 20000.
    while (log.size() + 2 * logEntry(revision, filler).size() < size)
        log += logEntry(revision++, filler);
    // What is left after the last entry's fixed part becomes its comment. In the example that is
    // 20000 - 10072 - 19 = 9909 bytes, and the number of entries handed back is 3.
    const qint64 rest = size - log.size() - logEntry(revision, QByteArray()).size();
    log += logEntry(revision++, QByteArray(rest, 'y'));
    *entries = revision;
    return log;
}

} // namespace

// A log too long for one frame is served with its header, its newest entries, as many
// as fit, and a last line that says the older ones were left out.
void TestRequestHandler::longLogIsCutToItsNewestEntries()
{
    store("en/A.html", "page A");
    Message served(Message::fileData);
    served.fileName = "en/A.html>log";
    // The frame length of an answer with this name and no content is the fixed cost. The rest is
    // what the log may take, since each byte of content adds exactly one byte to the frame.
    const qint64 room = qint64(Connection::maximumBlockSize) - frameLength(served);
    int entryCount = 0;
    const QByteArray fitting = logOfSize(room, &entryCount);
    const QString logPage = "en/A.html>log";
    QVERIFY(seed(logPage, fitting));
    Message answer = reply(fileNameMessage(Message::askFile, "en/A.html>log")).answer;
    QCOMPARE(answer.type, qint16(Message::fileData));
    QCOMPARE(frameLength(answer), qint64(Connection::maximumBlockSize));
    QVERIFY(answer.fileBytes == fitting);

    // One byte more than fits, so this log has to be cut where the one before was sent whole.
    const QByteArray tooLong = logOfSize(room + 1, &entryCount);
    QVERIFY(seed(logPage, tooLong));
    answer = reply(fileNameMessage(Message::askFile, "en/A.html>log")).answer;
    QCOMPARE(answer.type, qint16(Message::fileData));
    QVERIFY(frameLength(answer) <= qint64(Connection::maximumBlockSize));
    const QByteArray header = "[Tavik Revision File]\n0\nen/A.html\n";
    const QByteArray note = "(older entries left out)\n";
    QVERIFY(answer.fileBytes.startsWith(header));
    QVERIFY(answer.fileBytes.endsWith(note));
    // The part between header and note. It must be the unchanged end of the full log, so that
    // entries are dropped from the old side only.
    const QByteArray kept =
        answer.fileBytes.mid(header.size(), answer.fileBytes.size() - header.size() - note.size());
    QVERIFY(tooLong.endsWith(kept));
    // Revisions count up from 0, so the first kept one is the total less the number kept. With 700
    // entries of which 500 are kept, the answer must go on with "200 " right after the header.
    QVERIFY(kept.startsWith(QByteArray::number(entryCount - kept.count('\n')) + ' '));
    // The entry before the kept ones would not have fitted.
    const qsizetype keptFrom = tooLong.size() - kept.size();
    // The byte before the kept part is the line feed that ends the previous entry. The search
    // therefore starts one byte further back and finds the line feed before that entry, which
    // gives its start and so its length.
    const qsizetype previousEntry = tooLong.lastIndexOf('\n', keptFrom - 2) + 1;
    QVERIFY(frameLength(answer) + (keptFrom - previousEntry) > qint64(Connection::maximumBlockSize));
}

void TestRequestHandler::contributionsLogIsCutToItsNewestEntries_data()
{
    QTest::addColumn<QString>("user");  // empty: anonymous, logged under the sender's address
    QTest::newRow("a user's") << "Anna";
    QTest::newRow("an address's") << "";
}

// A contributions log longer than a frame, asked by its user page or by an address, is
// served with its header and its newest entries, as many as fit, and a last line saying
// the older ones were left out.
void TestRequestHandler::contributionsLogIsCutToItsNewestEntries()
{
    QFETCH(QString, user);
    // A real commit makes the log first, so its header and its newest entry are those the server
    // writes. The test then puts older entries between the two.
    const Message change = commit("en/A.html", "page A", QString(), "the newest");
    QCOMPARE(answerType(user.isEmpty() ? change : withUser(change, user, annaPassword)),
             qint16(Message::fileReceived));
    const QString contributor = user.isEmpty() ? anonymousSender : user;
    const QString logPage = contributionsLogName(contributor);
    const QByteArray header = "[Tavik Revision File]\n0\ncontrib\n";
    const QByteArray before = stored(logPage);
    QVERIFY(before.startsWith(header));
    QByteArray log = header;
    const QByteArray filler(5000, 'x');
    // 700 comments of 5000 bytes make 3.5 million bytes, more than a frame takes. The check on the
    // size below guards this if the limit is ever raised.
    for (int i = 0; i < 700; ++i)
        log += "en/Filler.html " + QByteArray::number(i) + " 1700000000 " + contributor.toUtf8() + ' ' + filler + '\n';
    log += before.mid(header.size());
    QVERIFY(log.size() > Connection::maximumBlockSize);
    QVERIFY(seed(logPage, log));

    const Message answer = reply(fileNameMessage(Message::askFile, "user/" + contributor + ">contrib>log")).answer;
    QCOMPARE(answer.type, qint16(Message::fileData));
    QVERIFY(frameLength(answer) <= qint64(Connection::maximumBlockSize));
    const QByteArray note = "(older entries left out)\n";
    QVERIFY(answer.fileBytes.startsWith(header));
    QVERIFY(answer.fileBytes.endsWith(" the newest\n" + note));
    const QByteArray kept =
        answer.fileBytes.mid(header.size(), answer.fileBytes.size() - header.size() - note.size());
    // Some filler entries must remain beside the newest one. That the kept part starts with a page
    // name shows that no entry was cut through the middle.
    QVERIFY(kept.count('\n') > 2);
    QVERIFY(log.endsWith(kept));
    QVERIFY(kept.startsWith("en/Filler.html "));
}

namespace {

// A page written straight into a data folder as the store keeps it: its content and a
// log whose name line names it, in the folder named by the SHA-1 of its name.
bool writeStoredPage(const QString &dataDirectory, const QString &name)
{
    // Content and log are both written, the log with the page's name in its third line. The folder
    // name is a hash, from which the name could not be read back.
    const QString folder = dataDirectory + '/' + sha1Hex(name) + '/';
    return writeWholeFile(folder + "main", "stored")
           && writeWholeFile(folder + "log",
                             "[Tavik Revision File]\n0\n" + name.toUtf8() + "\n0 1700000000 Anna first\n");
}

QByteArray allPagesLine(const QString &name)
{
    return "* [[/" + name.toUtf8() + "]]\n";
}

} // namespace

// More pages than one frame can list: the list holds the first of them, in its order, as
// many as fit beside a last line saying it was cut. Their names are counted in UTF-8
// bytes, as they travel; a list that fits exactly is sent whole.
void TestRequestHandler::allPagesListIsCutToAFrame()
{
    if (TestEngine::onDatabase())
        QSKIP("the pages are laid straight into a data folder");
    const QString data = server->files.dataDirectory();
    QStringList names;
    // Each name holds 600 characters of three bytes, so a line takes about 1820 bytes and the
    // whole list about 3.6 million. Counted in characters it would be only some 1.24 million, so a
    // limit applied to characters would let far too much through.
    for (int i = 0; i < 2000; ++i)
        names << QStringLiteral("en/Page%1_").arg(i) + QString(600, QChar(0x4e09));
    for (const QString &name : names)
        QVERIFY(writeStoredPage(data, name));
    // The list follows the hashes of the names, which are also the folder names, and not the
    // alphabet. The expected names must be in that order to know which ones are kept.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return sha1Hex(a) < sha1Hex(b); });
    // A server started on that folder.
    LocalStore files(data, StoreRole::Server);
    // A second store, user table and handler are built over the folder after it was filled. The
    // handler made in init() takes no part in this test.
    FileStore pages(files);
    UserTable users(pages, UserTable::settingsPathIn(data));
    users.load();
    const RequestHandler started(pages, users, 0);

    const Message answer =
        started.reply(overTheWire(fileNameMessage(Message::askFile, "virtual/allpages")), anonymousSender).answer;
    QCOMPARE(answer.type, qint16(Message::fileData));
    QVERIFY(frameLength(answer) <= qint64(Connection::maximumBlockSize));
    const QByteArray heading = "== List of all pages ==\n";
    const QByteArray cutLine = "(list cut: too many pages to send at once)\n";
    const QByteArray list = answer.fileContent.toUtf8();
    QVERIFY(list.startsWith(heading));
    QVERIFY(list.endsWith(cutLine));
    QByteArray expected = heading;
    qsizetype kept = 0;
    // Rebuilds the list line by line until, with the cut line, it is as long as the answer. If the
    // answer ended within a line, the sum would overshoot and the comparison below would fail.
    // Afterwards kept is the index of the first page left out.
    while (expected.size() + cutLine.size() < list.size())
        expected += allPagesLine(names.at(kept++));
    QCOMPARE(list, expected + cutLine);
    QVERIFY(kept > names.size() / 2);
    // The next page would not have fitted.
    QVERIFY(frameLength(answer) + allPagesLine(names.at(kept)).size() > qint64(Connection::maximumBlockSize));

    // Without a limit in effect the full list comes back, and its size in UTF-8 bytes is then used
    // as the limit itself. At exactly that size nothing is cut. At one byte less the list is
    // shortened, and the cut line has to fit within the limit as well.
    const QString whole = allPagesList(pages, std::numeric_limits<qint64>::max());
    const qint64 wholeSize = whole.toUtf8().size();
    QVERIFY(wholeSize > Connection::maximumBlockSize);
    QVERIFY(!whole.endsWith(allPagesCutLine + '\n'));
    QCOMPARE(allPagesList(pages, wholeSize), whole);
    const QByteArray oneByteShort = allPagesList(pages, wholeSize - 1).toUtf8();
    QVERIFY(oneByteShort.size() <= wholeSize - 1);
    QVERIFY(oneByteShort.endsWith(cutLine));
}

// Each name of a hash list comes back with its hash, so a long list of short names
// makes a longer answer; one that would not fit in a frame is answered as failed.
void TestRequestHandler::hashListMustFitInAFrame()
{
    // Names of missing pages, whose hash is empty; the list's frame length is odd, so
    // one byte below the limit is as full as it gets.
    const qint64 fullest = qint64(Connection::maximumBlockSize) - 1;
    Message fitting(Message::fileHashList);
    const QString longName = "en/" + QString(1000, QLatin1Char('p'));
    // A name as a byte count and UTF-16, and an empty hash as a byte count.
    const qint64 entrySize = 4 + 2 * (longName.size() + 6) + 4;
    // One entry fewer than would fit is made, which leaves between 2026 and 4051 bytes for a last
    // name of adjustable length.
    const qint64 entries = (fullest - frameLength(fitting)) / entrySize - 1;
    for (int i = 0; i < entries; ++i) {
        fitting.fileNames << longName + QString::number(100000 + i);
        fitting.fileHashes << QString();
    }
    fitting.fileNames << "en/";
    fitting.fileHashes << QString();
    // Each further character adds two bytes, so half the missing bytes is the number of characters
    // to add. The check that follows proves that nothing was lost in the division.
    const qint64 missing = fullest - frameLength(fitting);
    fitting.fileNames.last() += QString(int(missing / 2), QLatin1Char('q'));
    QCOMPARE(frameLength(fitting), fullest);

    Message hashes(Message::askFileHash);
    hashes.fileNames = fitting.fileNames;
    Message answer = reply(hashes).answer;
    QCOMPARE(answer.type, qint16(Message::fileHashList));
    QCOMPARE(answer.status, qint16(Message::asked));
    QCOMPARE(answer.fileNames, fitting.fileNames);
    QCOMPARE(answer.fileHashes.size(), fitting.fileNames.size());

    // One more character adds two bytes and takes the answer from one byte below the limit to one
    // above it. The whole list is then refused, with names and hashes left empty rather than cut
    // short, since a client could not tell which names were dropped.
    hashes.fileNames.last() += QLatin1Char('q');
    answer = reply(hashes).answer;
    QCOMPARE(answer.type, qint16(Message::fileHashList));
    QCOMPARE(answer.status, qint16(Message::failed));
    QVERIFY(answer.fileNames.isEmpty());
    QVERIFY(answer.fileHashes.isEmpty());
}

void TestRequestHandler::accounts()
{
    Message creation(Message::createUser);
    creation.setUser("Carl", "carlsecret");
    Message answer = reply(creation).answer;
    QCOMPARE(answer.type, qint16(Message::createUser));
    QCOMPARE(answer.status, qint16(Message::done));
    QCOMPARE(answer.comment, QString("Carl"));
    // The same name and the same password again: an account that exists is reported as such and
    // not taken for a login.
    QCOMPARE(reply(creation).answer.status, qint16(Message::alreadyExists));

    Message login(Message::authenticateUser);
    login.setUser("Carl", "carlsecret");
    QCOMPARE(reply(login).answer.status, qint16(Message::done));
    // A wrong password here gets a normal answer with the status failed. On other requests it ends
    // in the outcome refused, as userCheck() shows.
    login.setUser("Carl", "wrong");
    answer = reply(login).answer;
    QCOMPARE(answer.type, qint16(Message::authenticateUser));
    QCOMPARE(answer.status, qint16(Message::failed));
}

void TestRequestHandler::unknownTypesGetNoAnswer()
{
    // Among these are a type that the server itself sends, fileReceived, and a number chosen to
    // match no request. The outcome unanswered is distinct from refused, which stands for a wrong
    // password.
    for (qint16 type : {qint16(Message::connectionOpened), qint16(Message::unassignedType),
                        qint16(Message::fileReceived), qint16(99)})
        QCOMPARE(reply(Message(type)).outcome, RequestHandler::unanswered);
}

// Runs the tests with a core application only, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRequestHandler)
#include "tst_requesthandler.moc"
