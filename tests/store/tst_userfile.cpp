// The user file as account changes leave it: one line appended per change, a torn last
// line never spoiling the next change, the file written anew once it is long, and a table
// used from several threads at once that loses no account.

#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"
#include "userfile.h"

#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Gives the 40 lowercase hex digits of the SHA-1 of the UTF-8 text. The table is handed such a
// digest in place of the password itself, both when an account is created and at a login.
QString sha1(const QString &text)
{
    return QString::fromUtf8(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

const QString annasPassword = sha1(QStringLiteral("secret"));
const QString bobsPassword = sha1(QStringLiteral("hunter2"));
constexpr int quickPasswordIterations = 1000;
// Two lines, the header and the version number, stand before the accounts. Line counts below are
// therefore written as 2 + n, and after a split at line feeds the first account is at index 2.
const QByteArray userFileStart = "[Tavik User File]\n0\n";

// Derives the password from the name, so a thread or a reloaded table can check a login without a
// shared list of passwords.
QString passwordOf(const QString &user)
{
    return sha1(QStringLiteral("password of ") + user);
}

// The underscore keeps the pairs apart: thread 1 with account 12 gives Writer1_12 and thread 11
// with account 2 gives Writer11_2, where bare digits would give Writer112 for both.
QString writerName(int thread, int account)
{
    return QStringLiteral("Writer%1_%2").arg(thread).arg(account);
}

QString rightsPage(const QString &user)
{
    return QStringLiteral("value/user/") + user + QStringLiteral("/rights");
}

// Counts line feeds rather than pieces of text, so a last line that lacks its line feed is not
// counted.
int lineCount(const QByteArray &content)
{
    return int(content.count('\n'));
}

// The file ends with a line feed and every account line has its three fields.
bool hasOnlyWholeAccountLines(const QByteArray &content)
{
    if (!content.startsWith(userFileStart) || !content.endsWith('\n'))
        return false;
    // The final line feed is cut off before the split; otherwise the list would end with an empty
    // piece, which has one field and would fail the check.
    const QList<QByteArray> lines = content.mid(userFileStart.size()).chopped(1).split('\n');
    for (const QByteArray &line : lines) {
        // Three fields mean exactly two spaces. A new line run on to a torn one, such as "Carl
        // invalidHash Dora hash 1", has five fields and is caught here.
        if (line.split(' ').size() != 3)
            return false;
    }
    return true;
}

} // namespace

class TestUserFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and around each row where a
    // _data partner supplies rows, so files and accounts do not carry over from one row to the
    // next.
    void init();
    void cleanup();

    void changesAreAppended();
    void appendKeepsWholeLines_data();
    void appendKeepsWholeLines();
    void tornLastLineIsDropped_data();
    void tornLastLineIsDropped();
    void longFileIsWrittenAnew();
    void failedWriteLeavesTableAsBefore();
    void threadsCreateAndLogIn();

private:
    LocalStore &files() { return server->files; }
    UserTable &users() { return server->users; }
    // A table read afresh from the user file, as at a restart.
    std::unique_ptr<UserTable> reloadedTable();

    // Declared before the server and so destroyed after it, the same order that cleanup keeps.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> server;
};

void TestUserFile::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    server = std::make_unique<TemporaryServerStore>();
    QVERIFY(server->isValid());
    // Set before the first account is made, so the hashes stored by the tests name 1000
    // iterations; changesAreAppended looks for that number in the file.
    users().setPasswordIterations(quickPasswordIterations);
}

void TestUserFile::cleanup()
{
    server.reset();
    home.reset();
}

std::unique_ptr<UserTable> TestUserFile::reloadedTable()
{
    // Shares the pages of the running server but starts with no accounts in memory, so what it
    // reports after load() has come from the file and not from the table under test.
    auto table = std::make_unique<UserTable>(server->pages,
                                             UserTable::settingsPathIn(files().dataDirectory()));
    table->load();
    table->setPasswordIterations(quickPasswordIterations);
    return table;
}

// Creations, level changes, a reservation and a login that stores an older hash anew each
// add one line and leave every line before as it was; a fresh table reads the same.
void TestUserFile::changesAreAppended()
{
    // Anna starts with a hash of the older form. The file is written by hand because
    // createUserAccount stores the pbkdf2 form, which would leave her login below nothing to store
    // anew.
    const QString annasOlderHash = users().passwordStoreHash("Anna", annasPassword);
    QVERIFY(writeUserFileBytes(files(), userFileStart + "Anna " + annasOlderHash.toUtf8() + " 5\n"));
    users().loadTable();
    QByteArray expected = readUserFileBytes(files());

    // Checks one change against the content before it, then makes the new content the base for the
    // next call. The old bytes must be a prefix of the new ones, so a rewritten file fails even if
    // it holds the same accounts.
    const auto expectOneLineMore = [&](const QByteArray &line) {
        const QByteArray now = readUserFileBytes(files());
        QVERIFY2(now.startsWith(expected), now.constData());
        QVERIFY2(now.endsWith(line) && lineCount(now) == lineCount(expected) + 1, now.constData());
        expected = now;
    };
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    expectOneLineMore(" 1\n");
    QCOMPARE(users().createUserAccount("Carl", bobsPassword), int(AccountDone));
    expectOneLineMore(" 1\n");
    // Bob has to reach level 3 here, since the next two changes to Carl are made in his name.
    QCOMPARE(users().setUserLevel(rightsPage("Bob"), "3", "Anna"), int(LevelChanged));
    expectOneLineMore(" 3\n");
    QCOMPARE(users().setUserLevel(rightsPage("Carl"), "-1", "Bob"), int(LevelChanged));
    expectOneLineMore(" -1\n");
    QCOMPARE(users().setUserLevel(rightsPage("Carl"), "2", "Bob"), int(LevelChanged));
    expectOneLineMore(" 2\n");
    // The address has no account, so the change adds an entry with invalidHash in place of a hash.
    // The leading line feed in the expected text proves that the entry starts a line of its own.
    QCOMPARE(users().setUserLevel(rightsPage("10.0.0.7"), "-2", "Anna"), int(LevelChanged));
    expectOneLineMore("\n10.0.0.7 invalidHash -2\n");
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountDone));
    expectOneLineMore(" 5\n");
    // The split leaves an empty piece after the final line feed, so the last account line is at
    // lineCount - 1: three lines at the start plus seven changes make ten, and the line is at
    // index 9.
    QVERIFY(expected.split('\n').at(lineCount(expected) - 1).startsWith("Anna pbkdf2-sha256$1000$"));
    // Refused changes and logins that store nothing add nothing.
    QCOMPARE(users().setUserLevel(rightsPage("Anna"), "1", "Bob"), int(LevelChangeFailed));
    QCOMPARE(users().createUserAccount("Bob", annasPassword), int(AccountExists));
    QCOMPARE(users().checkPassword("Bob", bobsPassword), int(AccountDone));
    // Anna's hash has been in the newer form since her first login, so this second one has nothing
    // to store.
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(readUserFileBytes(files()), expected);

    const std::unique_ptr<UserTable> restarted = reloadedTable();
    // Eight account lines give four accounts, because a later line for a name replaces the earlier
    // one.
    QCOMPARE(restarted->userCount(), 4);
    const QList<QPair<QString, int>> levels{{"Anna", 5}, {"Bob", 3}, {"Carl", 2}, {"10.0.0.7", -2}};
    for (const auto &[name, level] : levels)
        QCOMPARE(restarted->userLevel(name), level);
    QCOMPARE(restarted->checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(restarted->checkPassword("Carl", bobsPassword), int(AccountDone));
    QCOMPARE(restarted->checkPassword("10.0.0.7", bobsPassword), int(AccountRefused));
}

void TestUserFile::appendKeepsWholeLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("whole lines") << QByteArray("a 1\nb 2\n") << QByteArray("c 3\n") << true
                                 << QByteArray("a 1\nb 2\nc 3\n");
    QTest::newRow("two lines at once") << QByteArray("a 1\n") << QByteArray("b 2\nc 3\n") << true
                                       << QByteArray("a 1\nb 2\nc 3\n");
    // Everything after the last line feed is cut before the new text is added, so "c pbkdf2-sha"
    // goes and "b 2" stays.
    QTest::newRow("torn last line") << QByteArray("a 1\nb 2\nc pbkdf2-sha") << QByteArray("d 4\n")
                                    << true << QByteArray("a 1\nb 2\nd 4\n");
    // Without a line feed in the file there is no whole line to keep, and the new text becomes the
    // entire content.
    QTest::newRow("torn first line") << QByteArray("a 1") << QByteArray("d 4\n") << true
                                     << QByteArray("d 4\n");
    // The length is given because a QByteArray made from a plain literal ends at the first zero
    // byte: four bytes of text and four zeros make 8.
    QTest::newRow("zeros of a cut write") << QByteArray("a 1\n\0\0\0\0", 8) << QByteArray("d 4\n")
                                          << true << QByteArray("a 1\nd 4\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray("a 1\n") << true
                                << QByteArray("a 1\n");
    // Text that does not end in a line feed would itself leave a torn line, so append refuses it
    // and the file keeps its bytes.
    QTest::newRow("no line feed at the end") << QByteArray("a 1\n") << QByteArray("b 2") << false
                                             << QByteArray("a 1\n");
}

void TestUserFile::appendKeepsWholeLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, appended);
    QFETCH(bool, done);
    QFETCH(QByteArray, after);
    QVERIFY(writeUserFileBytes(files(), before));

    // Goes to the page directly, past the user table, so the lines need not have the form of
    // accounts.
    QCOMPARE(server->pages.append(PageName(userFilePage), appended), done);
    QCOMPARE(readUserFileBytes(files()), after);
}

void TestUserFile::tornLastLineIsDropped_data()
{
    QTest::addColumn<QByteArray>("lastLine");
    // 0 means that Carl was not read, as userLevel gives 0 for a name the table does not hold.
    QTest::addColumn<int>("carlsLevel");
    QTest::newRow("cut in the hash") << QByteArray("Carl pbkdf2-sha256$1000$0011") << 0;
    QTest::newRow("cut before the level") << QByteArray("Carl invalidHash ") << 0;
    QTest::newRow("cut in the name") << QByteArray("Ca") << 0;
    QTest::newRow("zeros of a cut write") << QByteArray("\0\0\0\0\0\0", 6) << 0;
    // All three fields are there, so Carl counts as read. He must also outlive the next change,
    // although an append to the page alone would cut a last line without its line feed.
    QTest::newRow("only the line feed missing") << QByteArray("Carl invalidHash -1") << -1;
}

// What a kill or power cut left of a last line is not read, and the next changes land on
// lines of their own.
void TestUserFile::tornLastLineIsDropped()
{
    QFETCH(QByteArray, lastLine);
    QFETCH(int, carlsLevel);
    QVERIFY(writeUserFileBytes(files(), userFileStart + "Anna invalidHash 5\nBob invalidHash 1\n"
                                            + lastLine));
    users().loadTable();
    QCOMPARE(users().userLevel("Carl"), carlsLevel);

    // Two changes are made because they meet different files: the first finds the damaged end, the
    // second finds what the first one left.
    QCOMPARE(users().createUserAccount("Dora", annasPassword), int(AccountDone));
    QCOMPARE(users().setUserLevel(rightsPage("Bob"), "2", "Anna"), int(LevelChanged));

    const QByteArray after = readUserFileBytes(files());
    QVERIFY2(hasOnlyWholeAccountLines(after), after.constData());
    const std::unique_ptr<UserTable> restarted = reloadedTable();
    // Anna, Bob and Dora are always expected; Carl is the fourth in the row where his line was
    // complete but for the line feed.
    QCOMPARE(restarted->userCount(), carlsLevel == 0 ? 3 : 4);
    QCOMPARE(restarted->userLevel("Anna"), 5);
    QCOMPARE(restarted->userLevel("Bob"), 2);
    QCOMPARE(restarted->userLevel("Carl"), carlsLevel);
    QCOMPARE(restarted->userLevel("Dora"), 1);
    QCOMPARE(restarted->checkPassword("Dora", annasPassword), int(AccountDone));
}

// Once the file holds more than twice as many lines as accounts and a thousand more, the
// next change writes it anew with one line per account.
void TestUserFile::longFileIsWrittenAnew()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().setUserLevel(rightsPage("10.0.0.7"), "-2", "Anna"), int(LevelChanged));
    const QByteArray created = readUserFileBytes(files());
    // Index 3 is Bob, after the two opening lines and Anna. His line is kept to be put back after
    // the filler.
    const QByteArray bobsLine = created.split('\n').at(3) + '\n';
    QVERIFY(bobsLine.startsWith("Bob pbkdf2-sha256$"));
    QByteArray content = created;
    // The filler lines carry no usable hash, so Bob could not log in if one of them counted. His
    // real line follows them and wins, which restores both his hash and level 1.
    for (int i = 0; i < 1001; ++i)
        content += "Bob invalidHash " + QByteArray::number(i % 3) + '\n';
    QVERIFY(writeUserFileBytes(files(), content + bobsLine));
    users().loadTable();
    QCOMPARE(users().userCount(), 3);
    // The accounts take 3 created lines, 1001 filler lines and Bob's line again, 1005 in all.
    QCOMPARE(lineCount(readUserFileBytes(files())), 2 + 1005);

    QCOMPARE(users().setUserLevel(rightsPage("Bob"), "3", "Anna"), int(LevelChanged));
    QCOMPARE(lineCount(readUserFileBytes(files())), 2 + 1006);
    QCOMPARE(users().setUserLevel(rightsPage("10.0.0.7"), "-1", "Anna"), int(LevelChanged));
    const QByteArray rewritten = readUserFileBytes(files());
    // The rewrite sorts by name, so the address comes before Anna and Bob. Chopping "1\n" off
    // Bob's old line and adding "3\n" gives his unchanged hash with the new level.
    QCOMPARE(rewritten, userFileStart + "10.0.0.7 invalidHash -1\n" + created.split('\n').at(2)
                            + '\n' + bobsLine.chopped(2) + "3\n");

    // Appending goes on after the rewrite.
    QCOMPARE(users().createUserAccount("Carl", bobsPassword), int(AccountDone));
    QVERIFY(readUserFileBytes(files()).startsWith(rewritten));
    QCOMPARE(lineCount(readUserFileBytes(files())), 2 + 4);
    const std::unique_ptr<UserTable> restarted = reloadedTable();
    QCOMPARE(restarted->userCount(), 4);
    QCOMPARE(restarted->userLevel("Anna"), 5);
    QCOMPARE(restarted->userLevel("Bob"), 3);
    QCOMPARE(restarted->userLevel("Carl"), 1);
    QCOMPARE(restarted->userLevel("10.0.0.7"), -1);
    QCOMPARE(restarted->checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(restarted->checkPassword("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(restarted->checkPassword("Carl", bobsPassword), int(AccountDone));
}

// A change the file did not take is not acknowledged and leaves the table as it was.
void TestUserFile::failedWriteLeavesTableAsBefore()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    const QString userFilePath = files().localPath(userFilePage, PathOnly);
    QVERIFY(QFile::remove(userFilePath));
    // A directory at the path of the file makes writing fail without depending on file
    // permissions.
    QVERIFY(QDir().mkpath(userFilePath));

    QCOMPARE(users().createUserAccount("Carl", bobsPassword), int(AccountRefused));
    QCOMPARE(users().setUserLevel(rightsPage("Bob"), "3", "Anna"), int(LevelChangeFailed));
    // This change would have added an entry, not altered one, so the count and the level 0 below
    // show that the new entry was taken back too.
    QCOMPARE(users().setUserLevel(rightsPage("10.0.0.7"), "-2", "Anna"), int(LevelChangeFailed));
    QCOMPARE(users().userCount(), 2);
    QCOMPARE(users().userLevel("Bob"), 1);
    QCOMPARE(users().userLevel("Carl"), 0);
    QCOMPARE(users().userLevel("10.0.0.7"), 0);
}

// Threads create accounts of their own and log in to them at once; a fresh table reads
// every account back with its level, and exactly one account became the administrator.
void TestUserFile::threadsCreateAndLogIn()
{
    constexpr int threadCount = 8;
    constexpr int accountsPerThread = 12;
    users().setPasswordIterations(1);
    // The threads only count failures, and the test function compares the number once they have
    // ended.
    QAtomicInt failures;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back(QThread::create([this, t, &failures] {
            for (int i = 0; i < accountsPerThread; ++i) {
                const QString name = writerName(t, i);
                if (users().createUserAccount(name, passwordOf(name)) != AccountDone
                    || users().checkPassword(name, passwordOf(name)) != AccountDone
                    || users().checkPassword(name, bobsPassword) != AccountRefused
                    || users().userLevel(name) < 1)
                    failures.ref();
                // Logs in again to an account this thread made earlier, or to the current one when
                // i is 0, while other threads add theirs: i = 11 goes back to account 5.
                const QString earlier = writerName(t, i / 2);
                if (users().checkPassword(earlier, passwordOf(earlier)) != AccountDone)
                    failures.ref();
            }
        }));
        threads.back()->start();
    }
    // The threads use the table and the failure counter by reference, so all of them must have
    // ended before either is examined.
    for (const auto &thread : threads)
        QVERIFY(thread->wait());
    QCOMPARE(failures.loadRelaxed(), 0);
    QCOMPARE(users().userCount(), threadCount * accountsPerThread);

    const QByteArray content = readUserFileBytes(files());
    QVERIFY(hasOnlyWholeAccountLines(content));
    // 96 accounts give 98 lines. One more would mean that a login had stored something, one fewer
    // that an append was lost.
    QCOMPARE(lineCount(content), 2 + threadCount * accountsPerThread);
    const std::unique_ptr<UserTable> restarted = reloadedTable();
    QCOMPARE(restarted->userCount(), threadCount * accountsPerThread);
    int administrators = 0;
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < accountsPerThread; ++i) {
            const QString name = writerName(t, i);
            const int level = restarted->userLevel(name);
            QVERIFY2(level == 1 || level == 5, qPrintable(name));
            administrators += level == 5 ? 1 : 0;
            // Each stored hash names its own iteration count, so a table set to 1000 can still
            // check hashes made with 1.
            QCOMPARE(restarted->checkPassword(name, passwordOf(name)), int(AccountDone));
        }
    }
    // Two threads that both found the table empty would each have made an administrator, so the
    // test for the first account and its insertion must be one step.
    QCOMPARE(administrators, 1);
}

QTEST_GUILESS_MAIN(TestUserFile)
#include "tst_userfile.moc"
