/*
 * Checks the functions that decide who may read, write, rename or delete a page, mostly from a
 * table of cases. Each row holds an operation, a user with a level, one or two page names and the
 * expected answer; the test loads a user table with that level into a temporary server store and
 * asks the function the operation stands for. A smaller table checks the rule that judges a name
 * without any user. The last test keeps one user table and changes levels in it between checks, so
 * its steps build on each other.
 */
#include "store/localstore.h"
#include "store/rights.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"
#include "userfile.h"

#include <QtTest>

#include <climits>
#include <memory>

namespace {

// Names the function a row is about, so that one table and one test body serve all four. The value
// travels through the test data as a column.
enum class Operation { Read, Write, Rename, Delete };

// The level of a user who has no account, such as an anonymous sender's address.
constexpr int noAccount = INT_MIN;

const QString anonymous = QStringLiteral("10.0.0.7");

// Only Rename looks at newName; rows for the other operations leave it at its default and it is
// ignored here.
bool allowed(Operation operation, const QString &name, const QString &newName, const QString &user,
             const UserTable &users)
{
    switch (operation) {
    case Operation::Read:
        return canRead(name, user, users);
    case Operation::Write:
        return canWrite(name, user, users);
    case Operation::Rename:
        return canRename(name, newName, user, users);
    case Operation::Delete:
        return canDelete(name, user, users);
    }
    return false;
}

// The values are streamed in the order in which serverRights_data adds its columns, so a change
// here needs the same change there. newName is the last parameter because it has a default, but in
// the row it comes before expected.
void addRightsRow(const char *tag, Operation operation, const QString &user, int level,
                  const QString &name, bool expected, const QString &newName = QString())
{
    QTest::newRow(tag) << operation << user << level << name << newName << expected;
}

} // namespace

// The macro specialises a template of the global namespace, so it must stand outside the unnamed
// one above, and ahead of the first use of Operation as a column type.
Q_DECLARE_METATYPE(Operation)

class TestRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each row of a data-driven test as well, so no row sees
    // the user levels of another.
    void init();
    void cleanup();

    void serverRights_data();
    void serverRights();
    void clientChecksOnlyTheFormOfNames_data();
    void clientChecksOnlyTheFormOfNames();
    void levelChangesTakeEffectAtOnce();

private:
    UserTable &users() { return server->users; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> server;
};

void TestRights::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    server = std::make_unique<TemporaryServerStore>();
    QVERIFY(server->isValid());
}

void TestRights::cleanup()
{
    server.reset();
    home.reset();
}

// Many rows come in pairs on both sides of a limit: reading an ordinary page passes at -1 and
// fails at -2, writing passes at 0 and fails at -1, renaming passes at 2 and fails at 1, deleting
// passes at 3 and fails at 2. When a limit moves, both rows of its pair have to move.
void TestRights::serverRights_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("expected");

    const auto R = Operation::Read;
    addRightsRow("read: level 0 ordinary page", R, "Anna", 0, "en/Homepage", true);
    addRightsRow("read: level -1 ordinary page", R, "Anna", -1, "en/Homepage", true);
    addRightsRow("read: level -2 ordinary page", R, "Anna", -2, "en/Homepage", false);
    addRightsRow("read: level -2 own user page", R, "Anna", -2, "user/Anna", false);
    addRightsRow("read: anonymous ordinary page", R, anonymous, noAccount, "en/Homepage", true);
    addRightsRow("read: anonymous trash", R, anonymous, noAccount, "trash/en/A", false);
    addRightsRow("read: level 2 trash", R, "Anna", 2, "trash/en/A", false);
    addRightsRow("read: level 3 trash", R, "Anna", 3, "trash/en/A", true);
    addRightsRow("read: level 5 trash log", R, "Anna", 5, "trash/en/A>log", true);
    addRightsRow("read: level 2 later trash copy", R, "Anna", 2, "trash/>2/en/A", false);
    addRightsRow("read: level 3 later trash copy's talk", R, "Anna", 3, "trash/>2/en/A>talk", true);
    // Even level 5, the highest in this table, does not open the protected folder. The path counts
    // as it resolves, so en/../protected/usersPasswords.txt is judged as
    // protected/usersPasswords.txt.
    addRightsRow("read: level 5 user file", R, "Anna", 5, "protected/usersPasswords.txt", false);
    addRightsRow("read: level 5 protected with slash", R, "Anna", 5, "/protected/x", false);
    addRightsRow("read: level 5 protected through ..", R, "Anna", 5,
                 "en/../protected/usersPasswords.txt", false);
    addRightsRow("read: level 5 above the store", R, "Anna", 5, "../x", false);
    // The first .. cancels en and the second climbs out of the store, so looking only at the start
    // of a name is not enough.
    addRightsRow("read: level 5 above the store through ..", R, "Anna", 5, "en/../../x", false);
    addRightsRow("read: log", R, "Anna", 0, "en/A>log", true);
    addRightsRow("read: old revision", R, "Anna", 0, "en/A>old2", true);
    addRightsRow("read: talk old revision", R, "Anna", 0, "en/A>talk>old0", true);
    addRightsRow("read: contributions log", R, "Anna", 0, "user/Bob>contrib>log", true);
    addRightsRow("read: virtual page", R, "Anna", 0, "virtual/status", true);
    addRightsRow("read: recent changes", R, "Anna", -1, "virtual/recent>log", true);
    // A suffix has to be a known one: >old2 above is an old revision, while >oldie below only
    // begins like one and is refused even at level 5.
    addRightsRow("read: unknown suffix", R, "Anna", 0, "en/A>foo", false);
    addRightsRow("read: level 5 unknown suffix", R, "Anna", 5, "en/A>oldie", false);
    addRightsRow("read: name with space", R, "Anna", 0, "en/A B", true);

    const auto W = Operation::Write;
    addRightsRow("write: level 0 ordinary page", W, "Anna", 0, "en/Homepage", true);
    addRightsRow("write: level 1 ordinary page", W, "Anna", 1, "/en/Homepage", true);
    addRightsRow("write: level -1 ordinary page", W, "Anna", -1, "en/Homepage", false);
    addRightsRow("write: level -2 ordinary page", W, "Anna", -2, "en/Homepage", false);
    addRightsRow("write: anonymous ordinary page", W, anonymous, noAccount, "en/Homepage", true);
    addRightsRow("write: talk page", W, "Anna", 0, "en/Homepage>talk", true);
    addRightsRow("write: meta page", W, "Anna", 0, "en/pic.png>meta", true);
    addRightsRow("write: level 5 user file", W, "Anna", 5, "protected/usersPasswords.txt", false);
    addRightsRow("write: level 5 virtual page", W, "Anna", 5, "virtual/status", false);
    addRightsRow("write: level 5 virtual page with slash", W, "Anna", 5, "/virtual/allpages", false);
    addRightsRow("write: level 5 recent changes", W, "Anna", 5, "virtual/recent>log", false);
    // Logs and old revisions are readable for ordinary users but not writable even at level 5, for
    // a talk page as for its article.
    addRightsRow("write: level 5 log", W, "Anna", 5, "en/A>log", false);
    addRightsRow("write: level 5 talk log", W, "Anna", 5, "en/A>talk>log", false);
    addRightsRow("write: level 5 contributions log", W, "Anna", 5, "user/Anna>contrib>log", false);
    addRightsRow("write: level 5 old revision", W, "Anna", 5, "en/A>old1", false);
    addRightsRow("write: level 5 talk old revision", W, "Anna", 5, "en/A>talk>old0", false);
    addRightsRow("write: level 5 old-looking suffix", W, "Anna", 5, "en/A>oldie", false);
    addRightsRow("write: level 5 unknown suffix", W, "Anna", 5, "en/A>foo", false);
    addRightsRow("write: level 5 above the store", W, "Anna", 5, "../x", false);
    addRightsRow("write: level 5 name with space", W, "Anna", 5, "en/A B", false);
    addRightsRow("write: level 2 trash", W, "Anna", 2, "trash/en/A", false);
    addRightsRow("write: level 3 trash", W, "Anna", 3, "trash/en/A", true);
    addRightsRow("write: Anna own page", W, "Anna", 1, "user/Anna", true);
    addRightsRow("write: Anna below own page", W, "Anna", 1, "user/Anna/notes", true);
    addRightsRow("write: Anna own meta page", W, "Anna", 1, "user/Anna>meta", true);
    addRightsRow("write: Anna own talk page", W, "Anna", 1, "user/Anna>talk", true);
    // The owner's area is user/Anna and what lies below it; comparing only the beginning of the
    // name would take in user/Annabel too. In the next row .. leads to user/Bob, which level 1 may
    // not write.
    addRightsRow("write: Anna longer name", W, "Anna", 1, "user/Annabel", false);
    addRightsRow("write: Anna other page through ..", W, "Anna", 1, "user/Anna/../Bob", false);
    addRightsRow("write: Anna level -1 own page", W, "Anna", -1, "user/Anna", false);
    addRightsRow("write: Bob Anna's page", W, "Bob", 1, "user/Anna", false);
    addRightsRow("write: Bob below Anna's page", W, "Bob", 1, "user/Anna/notes", false);
    // Talk pages below user/ are open like ordinary pages: Bob may write them at level 1, but not
    // at -1.
    addRightsRow("write: Bob Anna's talk page", W, "Bob", 1, "user/Anna>talk", true);
    addRightsRow("write: Bob talk below Anna's page", W, "Bob", 1, "user/Anna/notes>talk", true);
    addRightsRow("write: Bob level -1 Anna's talk page", W, "Bob", -1, "user/Anna>talk", false);
    addRightsRow("write: anonymous user page", W, anonymous, noAccount, "user/Anna", false);
    addRightsRow("write: level 2 Bob Anna's page", W, "Bob", 2, "user/Anna", false);
    addRightsRow("write: level 3 Bob Anna's page", W, "Bob", 3, "user/Anna", true);

    const auto N = Operation::Rename;
    addRightsRow("rename: level 1", N, "Anna", 1, "en/A", false, "en/B");
    addRightsRow("rename: level 2", N, "Anna", 2, "en/A", true, "en/B");
    addRightsRow("rename: anonymous", N, anonymous, noAccount, "en/A", false, "en/B");
    // Both names have to pass. Level 2 may rename en/A, as shown above, so in these three rows the
    // target alone causes the refusal.
    addRightsRow("rename: level 2 to protected", N, "Anna", 2, "en/A", false, "protected/x");
    addRightsRow("rename: level 2 to name with space", N, "Anna", 2, "en/A", false, "en/B C");
    addRightsRow("rename: level 2 to above the store", N, "Anna", 2, "en/A", false, "../B");
    addRightsRow("rename: level 5 virtual page", N, "Anna", 5, "virtual/status", false, "en/B");
    addRightsRow("rename: level 2 from trash", N, "Anna", 2, "trash/en/A", false, "en/A");
    addRightsRow("rename: level 3 from trash", N, "Anna", 3, "trash/en/A", true, "en/A");
    addRightsRow("rename: level 2 from a later trash copy", N, "Anna", 2, "trash/>2/en/A", false, "en/A");
    addRightsRow("rename: level 3 from a later trash copy", N, "Anna", 3, "trash/>2/en/A", true, "en/A");
    // Level 3 is enough for the rename itself, so the >2 mark in the target is what fails; the
    // same mark is accepted under trash/ in the row above.
    addRightsRow("rename: level 3 to a copy mark outside the trash", N, "Anna", 3, "en/A", false, "en/>2/A");
    addRightsRow("rename: level 2 other user's page", N, "Anna", 2, "user/Bob", false, "en/B");
    addRightsRow("rename: level 2 own page", N, "Anna", 2, "user/Anna", true, "user/Anna/old");

    const auto D = Operation::Delete;
    addRightsRow("delete: level 2", D, "Anna", 2, "en/A", false);
    addRightsRow("delete: level 3", D, "Anna", 3, "en/A", true);
    addRightsRow("delete: level 5", D, "Anna", 5, "/en/A>talk", true);
    addRightsRow("delete: anonymous", D, anonymous, noAccount, "en/A", false);
    addRightsRow("delete: level 3 other user's page", D, "Anna", 3, "user/Bob", true);
    addRightsRow("delete: level 5 log", D, "Anna", 5, "en/A>log", false);
    addRightsRow("delete: level 5 protected", D, "Anna", 5, "protected/usersPasswords.txt", false);
    addRightsRow("delete: level 5 virtual", D, "Anna", 5, "virtual/status", false);
    addRightsRow("delete: level 5 above the store", D, "Anna", 5, "../x", false);
}

void TestRights::serverRights()
{
    QFETCH(Operation, operation);
    QFETCH(QString, user);
    QFETCH(int, level);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(bool, expected);

    // Everyone else in the table is an ordinary level-1 user.
    QMap<QString, int> levels{{"Anna", 1}, {"Bob", 1}};
    // noAccount is only a mark and must not reach the table as a level, so the user is left out
    // instead; for the address the map has no entry and remove does nothing. With Anna at -2 the
    // map becomes Anna -2, Bob 1.
    if (level == noAccount)
        levels.remove(user);
    else
        levels[user] = level;
    QVERIFY(loadUsersWithLevels(server->files, users(), levels));

    QCOMPARE(allowed(operation, name, newName, user, users()), expected);
}

// Names under protected/ and virtual/ and logs pass here, though the table above refuses to write
// them even at level 5. What is left to fail is leaving the store or containing a space.
void TestRights::clientChecksOnlyTheFormOfNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writable");
    QTest::newRow("ordinary page") << "en/Homepage" << true;
    QTest::newRow("other user's page") << "user/Bob" << true;
    QTest::newRow("protected") << "protected/temporaryFile.tvk" << true;
    QTest::newRow("virtual") << "virtual/status" << true;
    QTest::newRow("log") << "en/A>log" << true;
    QTest::newRow("trash") << "trash/en/A" << true;
    QTest::newRow("above the store") << "../x" << false;
    QTest::newRow("above the store through ..") << "en/../../x" << false;
    QTest::newRow("space") << "en/My page" << false;
}

void TestRights::clientChecksOnlyTheFormOfNames()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    // The client keeps no user table, so no level gives it a right of its own: whoever is
    // logged in, it judges a received page's name by its form alone.
    QCOMPARE(hasWritableName(name), writable);
}

// Bob goes from 1 to -1, -2 and 3 in one table that is not reloaded in between, so an answer
// remembered from an earlier call would fail here.
void TestRights::levelChangesTakeEffectAtOnce()
{
    QVERIFY(loadUsersWithLevels(server->files, users(), {{"Admin", 5}, {"Bob", 1}}));
    QVERIFY(canWrite("en/A", "Bob", users()));
    QVERIFY(canRead("en/A", "Bob", users()));

    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "-1", "Admin"), int(LevelChanged));
    QVERIFY(!canWrite("en/A", "Bob", users()));
    QVERIFY(canRead("en/A", "Bob", users()));

    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "-2", "Admin"), int(LevelChanged));
    QVERIFY(!canRead("en/A", "Bob", users()));

    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "3", "Admin"), int(LevelChanged));
    QVERIFY(canDelete("en/A", "Bob", users()));
    QVERIFY(canRead("trash/en/A", "Bob", users()));

    // An anonymous sender's address can be stopped from writing before it ever wrote.
    QVERIFY(canWrite("en/A", anonymous, users()));
    // The address takes the user's place in the path, although the loaded table holds only Admin
    // and Bob.
    QCOMPARE(users().setUserLevel("value/user/" + anonymous + "/rights", "-1", "Admin"),
             int(LevelChanged));
    QVERIFY(!canWrite("en/A", anonymous, users()));
    QVERIFY(canRead("en/A", anonymous, users()));
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
