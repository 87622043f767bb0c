/*
 * Checks the user table through its public calls: creating accounts, logging in, changing levels,
 * and reading and writing the user file and the password settings. Each test gets a new temporary
 * home and server store from init, with a low iteration count, and cleanup takes them down again.
 * Many tests make changes, call loadTable and ask again, so that an answer must come from the file
 * and not from memory. The tests with a _data partner run once per row, each row on a table of its
 * own. Level rules matter throughout, because the first account in an empty table becomes the
 * administrator who makes the later changes.
 */
#include "store/localstore.h"
#include "store/pagenames.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"
#include "userfile.h"

#include <QtTest>

#include <memory>

namespace {

QString sha1(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Works out the older form of the stored hash a second time, apart from the table: the password
// hash, name and salt are hashed together, and that digest is hashed again behind the prefix and
// the password hash. The order of the parts matters, as a swap gives another digest.
QString expectedStoreHash(const QString &user, const QString &passwordHash, const QString &salt,
                          const QString &prefix)
{
    return sha1(prefix + passwordHash + sha1(passwordHash + user + salt));
}

// Every stored hash of the slow form with that iteration count becomes <slow hash>.
QByteArray withSlowHashesMasked(const QByteArray &userFile, int iterations)
{
    // With 1000 iterations the pattern asks for "pbkdf2-sha256$1000$", 32 hex digits, a dollar
    // sign and 64 more. A hash with another iteration count is left as it is, so a comparison with
    // masked text then fails.
    const QRegularExpression slowHash(
        QStringLiteral("pbkdf2-sha256\\$%1\\$[0-9a-f]{32}\\$[0-9a-f]{64}").arg(iterations));
    return QString::fromUtf8(userFile).replace(slowHash, QStringLiteral("<slow hash>")).toUtf8();
}

// Hashes as slow as the default one are checked in tst_passwordhash; here they would
// only make the suite slow.
constexpr int quickPasswordIterations = 1000;

const QString annasPassword = sha1(QStringLiteral("secret"));
const QString bobsPassword = sha1(QStringLiteral("hunter2"));

QString settingsPathOf(const LocalStore &files)
{
    return UserTable::settingsPathIn(files.dataDirectory());
}

// Opening with WriteOnly empties an existing file, so a second call replaces the settings. Empty
// content still creates the file and counts as success, since 0 bytes written equals size 0. The
// file is closed on return, before the table reads it.
bool writeSettingsFile(const LocalStore &files, const QByteArray &content)
{
    QFile file(settingsPathOf(files));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstAccountGetsLevelFiveThenOne();
    void accountCreation_data();
    void accountCreation();
    void passwordCheck_data();
    void passwordCheck();
    void storeHashAlgorithm();
    void reservedNameNeverLogsIn();

    void savedFileBytes();
    void saveAndLoadRoundTrip();
    void loading_data();
    void loading();
    void loadingEmptiesTheTableFirst();

    void settingsFromFile_data();
    void settingsFromFile();
    void otherSaltLocksOutOldAccounts();

    void valuePageText_data();
    void valuePageText();
    void levelChange_data();
    void levelChange();
    void changedLevelIsSaved();
    void reservationIsSavedAtOnce_data();
    void reservationIsSavedAtOnce();

private:
    LocalStore &files() { return server->files; }
    UserTable &users() { return server->users; }

    // Declared first and therefore destroyed last, so the server store is gone before the home in
    // which it was set up.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> server;
};

void TestUsers::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    server = std::make_unique<TemporaryServerStore>();
    QVERIFY(server->isValid());
    // Must come before the first account of a test: savedFileBytes masks only hashes that name
    // this iteration count.
    users().setPasswordIterations(quickPasswordIterations);
}

void TestUsers::cleanup()
{
    server.reset();
    home.reset();
}

void TestUsers::firstAccountGetsLevelFiveThenOne()
{
    // The table has to start empty, as the level of the first account depends on it.
    QCOMPARE(users().userCount(), 0);
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Carl", bobsPassword), int(AccountDone));
    QCOMPARE(users().userLevel("Anna"), 5);
    QCOMPARE(users().userLevel("Bob"), 1);
    QCOMPARE(users().userLevel("Carl"), 1);
    // An unknown name has level 0, the same as a reserved one, so userLevel alone cannot tell them
    // apart; userCount can.
    QCOMPARE(users().userLevel("Nobody"), 0);
    QCOMPARE(users().userCount(), 3);
}

void TestUsers::accountCreation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("passwordHash");
    // The result codes are stored as int because a column must be filled and fetched with one
    // exact type. The int(...) casts in the comparisons serve the same end, as QCOMPARE wants both
    // sides alike.
    QTest::addColumn<int>("result");

    QTest::newRow("canonical name") << "John_Smith" << bobsPassword << int(AccountDone);
    QTest::newRow("other script") << QString::fromUtf8("Émile_Zoë") << bobsPassword
                                  << int(AccountDone);
    QTest::newRow("trailing underscore is canonical") << "Anna_Maria_" << bobsPassword
                                                      << int(AccountDone);
    // A name is not brought into canonical form on creation but refused, here and in the
    // lower-case and upper-case rows.
    QTest::newRow("space in name") << "john smith" << bobsPassword << int(AccountRefused);
    QTest::newRow("lower case") << "john" << bobsPassword << int(AccountRefused);
    QTest::newRow("upper case") << "JOHN" << bobsPassword << int(AccountRefused);
    QTest::newRow("leading digit") << "9lives" << bobsPassword << int(AccountRefused);
    QTest::newRow("digits only") << "123" << bobsPassword << int(AccountRefused);
    QTest::newRow("empty name") << "" << bobsPassword << int(AccountRefused);
    QTest::newRow("existing name") << "Anna" << bobsPassword << int(AccountExists);
    // The hash is too short to be accepted, yet the answer is AccountExists, so a taken name is
    // reported ahead of a bad hash.
    QTest::newRow("existing name, short hash") << "Anna" << "abc" << int(AccountExists);
    QTest::newRow("hash of 5") << "Bob" << "abcde" << int(AccountRefused);
    // Length is counted without spaces. This text has six other characters and passes, while the
    // next row has 14 characters of which five are letters and is refused.
    QTest::newRow("hash of 6 with spaces") << "Bob" << " ab cd  ef " << int(AccountDone);
    QTest::newRow("hash of 5 with spaces") << "Bob" << "a b c d e     " << int(AccountRefused);
    QTest::newRow("empty hash") << "Bob" << "" << int(AccountRefused);
    QTest::newRow("hash of 6") << "Bob" << "abcdef" << int(AccountDone);
}

void TestUsers::accountCreation()
{
    QFETCH(QString, name);
    QFETCH(QString, passwordHash);
    QFETCH(int, result);
    // Anna takes level 5, so an account created by the row must come out at level 1.
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));

    QCOMPARE(users().createUserAccount(name, passwordHash), result);

    const bool created = result == AccountDone;
    QCOMPARE(users().userCount(), created ? 2 : 1);
    // For the rows with the name Anna this also shows that a refused creation did not replace her
    // password by the one in the row.
    QCOMPARE(users().checkPassword(name, passwordHash),
             int(created ? AccountDone : AccountRefused));
    if (name == "Anna")
        QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountDone));
    // Reading the file again shows that a created account was stored without a call to save, and
    // that a refused one left no line behind.
    users().loadTable();
    QCOMPARE(users().userCount(), created ? 2 : 1);
    // Three outcomes are possible: 1 for a new account, 5 for Anna, who was there before, and 0
    // for a refused name that is not in the table.
    QCOMPARE(users().userLevel(name), created ? 1 : (name == "Anna" ? 5 : 0));
}

void TestUsers::passwordCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("passwordHash");
    QTest::addColumn<int>("result");
    QTest::newRow("right password") << "Anna" << annasPassword << int(AccountDone);
    QTest::newRow("other user's password") << "Anna" << bobsPassword << int(AccountRefused);
    // The digest is handled as text, so the same hex digits in upper case are a different
    // password.
    QTest::newRow("upper-case hash") << "Anna" << annasPassword.toUpper() << int(AccountRefused);
    // Names are matched by exact case; savedFileBytes relies on this to keep Anna and anna as two
    // entries.
    QTest::newRow("other case of name") << "anna" << annasPassword << int(AccountRefused);
    QTest::newRow("unknown user") << "Carl" << annasPassword << int(AccountRefused);
    QTest::newRow("empty") << "" << "" << int(AccountRefused);
}

void TestUsers::passwordCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, passwordHash);
    QFETCH(int, result);
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().checkPassword(name, passwordHash), result);
}

void TestUsers::storeHashAlgorithm()
{
    // A fixed value pins the algorithm from outside. The next comparison with expectedStoreHash
    // could not notice a mistake made in both calculations.
    QCOMPARE(users().passwordStoreHash("Anna", annasPassword),
             QString("1bcf03a07230550e011fe097d46c62b548feea63"));
    QCOMPARE(users().passwordStoreHash("Anna", annasPassword),
             expectedStoreHash("Anna", annasPassword, defaultPasswordSalt, defaultPasswordPrefix));
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    // The older stored form is not accepted in place of the password hash it was made from, so
    // knowing that value is not enough to log in.
    QCOMPARE(users().checkPassword("Anna", users().passwordStoreHash("Anna", annasPassword)),
             int(AccountRefused));
    // The user name is mixed in: equal passwords of two users are stored differently.
    QVERIFY(users().passwordStoreHash("Bob", annasPassword)
            != users().passwordStoreHash("Anna", annasPassword));

    // A name outside ASCII goes into the digest as UTF-8; another encoding would give a different
    // hash for the same user.
    const QString nonAscii = QString::fromUtf8("Zoë");
    QCOMPARE(users().passwordStoreHash(nonAscii, annasPassword),
             expectedStoreHash(nonAscii, annasPassword, defaultPasswordSalt, defaultPasswordPrefix));

    // The salt is the first argument and the prefix the second, in the same order as in
    // expectedStoreHash. The new values act at once on the next hash.
    users().setPasswordSettings("Pepper", "12345678");
    QCOMPARE(users().passwordStoreHash("Anna", annasPassword),
             expectedStoreHash("Anna", annasPassword, "Pepper", "12345678"));
}

void TestUsers::reservedNameNeverLogsIn()
{
    QCOMPARE(users().createUserAccount("Admin", annasPassword), int(AccountDone));
    // Admin is the first account and so has level 5, which allows a name without an account to be
    // entered at level 0.
    QCOMPARE(users().setUserLevel("value/user/Mallory/rights", "0", "Admin"), int(LevelChanged));
    QCOMPARE(users().userLevel("Mallory"), 0);

    // The reservation counts as an existing entry, so nobody can register the name and set a
    // password for it.
    QCOMPARE(users().createUserAccount("Mallory", bobsPassword), int(AccountExists));
    QCOMPARE(users().checkPassword("Mallory", bobsPassword), int(AccountRefused));
    // The marker stands in the file where a hash would be. Sending that very text must not match
    // it, and neither must an empty hash.
    QCOMPARE(users().checkPassword("Mallory", PageNames::invalidHash), int(AccountRefused));
    QCOMPARE(users().checkPassword("Mallory", ""), int(AccountRefused));
}

void TestUsers::savedFileBytes()
{
    // Bob is created first and gets level 5, which he needs for the two level changes further
    // down.
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount(QString::fromUtf8("Zoë"), annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    // Names need not be canonical here; lower case sorts after upper case.
    QCOMPARE(users().setUserLevel("value/user/anna/rights", "-2", "Bob"), int(LevelChanged));
    QCOMPARE(users().setUserLevel("value/user/Anna/rights", "4", "Bob"), int(LevelChanged));

    // The stored hashes have random salts of their own (tst_passwordhash checks them).
    // Each change is appended; a name's last line is the one read.
    const QByteArray appended = "[Tavik User File]\n"
                                "0\n"
                                "Bob <slow hash> 5\n"
                                "Zo\xc3\xab <slow hash> 1\n"
                                "Anna <slow hash> 1\n"
                                "anna invalidHash -2\n"
                                "Anna <slow hash> 4\n";
    QCOMPARE(withSlowHashesMasked(readUserFileBytes(files()), quickPasswordIterations), appended);
    // save writes the whole table, one line per name in sorted order, so Anna's two appended lines
    // become one with her last level, 4.
    QVERIFY(users().save());
    const QByteArray saved = readUserFileBytes(files());
    const QByteArray expected = "[Tavik User File]\n"
                                "0\n"
                                "Anna <slow hash> 4\n"
                                "Bob <slow hash> 5\n"
                                "Zo\xc3\xab <slow hash> 1\n"
                                "anna invalidHash -2\n";
    QCOMPARE(withSlowHashesMasked(saved, quickPasswordIterations), expected);
    const QList<QByteArray> lines = saved.split('\n');
    // Index 2 is Anna and index 4 is Zoë, who were given the same password; field 1 of a line is
    // the hash. Their hashes must differ, which the masked comparison above cannot show.
    QVERIFY(lines.at(2).split(' ').at(1) != lines.at(4).split(' ').at(1));
    // The user file is kept like any other page: a directory named by the hash of the page name,
    // with the content in main.
    QCOMPARE(files().localPath(userFilePage, PathOnly),
             files().dataDirectory() + "/" + sha1Hex(userFilePage) + "/main");
}

void TestUsers::saveAndLoadRoundTrip()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "-1", "Anna"), int(LevelChanged));
    QCOMPARE(users().setUserLevel("value/user/10.0.0.7/rights", "-2", "Anna"), int(LevelChanged));
    QVERIFY(users().save());
    // Kept to compare with a second save, which must give the same bytes after a load: names,
    // hashes, levels and order all survive the trip. It also means that the logins in between
    // changed nothing.
    const QByteArray saved = readUserFileBytes(files());

    users().loadTable();
    QCOMPARE(users().userCount(), 3);
    QCOMPARE(users().userLevel("Anna"), 5);
    QCOMPARE(users().userLevel("Bob"), -1);
    QCOMPARE(users().userLevel("10.0.0.7"), -2);
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().checkPassword("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().checkPassword("10.0.0.7", bobsPassword), int(AccountRefused));

    QVERIFY(users().save());
    QCOMPARE(readUserFileBytes(files()), saved);
}

void TestUsers::loading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("levels");

    // Loading takes the hash field as it is: h1 is no real hash, but the account is read with its
    // level.
    QTest::newRow("well formed") << QByteArray("[Tavik User File]\n0\nAnna h1 5\nBob h2 -1\n")
                                 << QStringList{"Anna", "Bob"} << QList<int>{5, -1};
    QTest::newRow("no final line feed") << QByteArray("[Tavik User File]\n0\nAnna h1 5")
                                        << QStringList{"Anna"} << QList<int>{5};
    // Fields are separated by any run of spaces, tabs and line feeds, so an account may be spread
    // over several lines, as Bob's is here.
    QTest::newRow("any whitespace") << QByteArray("[Tavik User File]\n0\n  Anna\th1  5\n\nBob\nh2\n1\n")
                                    << QStringList{"Anna", "Bob"} << QList<int>{5, 1};
    QTest::newRow("later line replaces") << QByteArray("[Tavik User File]\n0\nAnna h1 5\nAnna h2 2\n")
                                         << QStringList{"Anna"} << QList<int>{2};
    // Each name is settled on its own: Anna ends with h5 and level 3, Bob with h4 and level 2,
    // however the lines are mixed.
    QTest::newRow("last line of each name wins")
        << QByteArray("[Tavik User File]\n0\nAnna h1 5\nBob h2 1\nAnna h3 -1\nBob h4 2\nAnna h5 3\n")
        << QStringList{"Anna", "Bob"} << QList<int>{3, 2};
    QTest::newRow("UTF-8 name") << QByteArray("[Tavik User File]\n0\nZo\xc3\xab h 3\n")
                                << QStringList{QString::fromUtf8("Zoë")} << QList<int>{3};
    QTest::newRow("no accounts") << QByteArray("[Tavik User File]\n0\n") << QStringList{}
                                 << QList<int>{};
    // Reading ends at the level that is not a number. Anna, read before it, stays, while Carl is
    // lost although his own line is well formed.
    QTest::newRow("stops at malformed level")
        << QByteArray("[Tavik User File]\n0\nAnna h1 5\nBob h2 x\nCarl h3 1\n")
        << QStringList{"Anna"} << QList<int>{5};
    // Bob has a name and a hash but no level, so he is left out and Anna is kept.
    QTest::newRow("incomplete last account") << QByteArray("[Tavik User File]\n0\nAnna h1 5\nBob h2\n")
                                             << QStringList{"Anna"} << QList<int>{5};
    QTest::newRow("bad header") << QByteArray("[Tavik Revision File]\n0\nAnna h1 5\n")
                                << QStringList{} << QList<int>{};
    // The header must fill the first line by itself; with the version behind it, nothing of the
    // file is read.
    QTest::newRow("header not alone") << QByteArray("[Tavik User File] 0\nAnna h1 5\n")
                                      << QStringList{} << QList<int>{};
    // Any version but 0 leaves the table empty, even if the account lines look the same.
    QTest::newRow("version 1") << QByteArray("[Tavik User File]\n1\nAnna h1 5\n") << QStringList{}
                               << QList<int>{};
    QTest::newRow("version not a number") << QByteArray("[Tavik User File]\nx\nAnna h1 5\n")
                                          << QStringList{} << QList<int>{};
    QTest::newRow("no version") << QByteArray("[Tavik User File]\n") << QStringList{}
                                << QList<int>{};
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QList<int>{};
}

void TestUsers::loading()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, levels);
    QVERIFY(writeUserFileBytes(files(), content));

    users().loadTable();

    QCOMPARE(users().userCount(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(users().userLevel(names.at(i)), levels.at(i));
    // An empty table makes the next account an administrator again.
    QCOMPARE(users().createUserAccount("Newcomer", annasPassword), int(AccountDone));
    // Creation looks at the table as loaded. After a file that gave no accounts, whether empty or
    // with a bad header, the newcomer gets 5; otherwise 1.
    QCOMPARE(users().userLevel("Newcomer"), names.isEmpty() ? 5 : 1);
}

void TestUsers::loadingEmptiesTheTableFirst()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    // The new content does not mention Anna, so she would still be found if loading merged the
    // file into the table.
    QVERIFY(writeUserFileBytes(files(), "[Tavik User File]\n0\nBob h 1\n"));
    users().loadTable();
    QCOMPARE(users().userCount(), 1);
    QCOMPARE(users().userLevel("Anna"), 0);

    // A missing file is read as an empty table and does not leave the previous accounts in place.
    QVERIFY(QFile::remove(files().localPath(userFilePage, PathOnly)));
    users().loadTable();
    QCOMPARE(users().userCount(), 0);
}

void TestUsers::settingsFromFile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("no file") << false << QByteArray() << defaultPasswordSalt
                             << defaultPasswordPrefix;
    QTest::newRow("empty file") << true << QByteArray() << defaultPasswordSalt
                                << defaultPasswordPrefix;
    QTest::newRow("both keys") << true
                               << QByteArray("passwordSalt=PepperAndThyme\npasswordPrefix=12345678\n")
                               << "PepperAndThyme" << "12345678";
    // Keys under [General] mean the same as keys without a section, as in the row before.
    QTest::newRow("general section") << true
                                     << QByteArray("[General]\npasswordSalt=Pepper\npasswordPrefix=87654321\n")
                                     << "Pepper" << "87654321";
    // Each key falls back to its default separately, so a file may set one of them.
    QTest::newRow("salt only") << true << QByteArray("passwordSalt=Pepper\n") << "Pepper"
                               << defaultPasswordPrefix;
    QTest::newRow("prefix only") << true << QByteArray("passwordPrefix=11112222\n")
                                 << defaultPasswordSalt << "11112222";
    // INI readers can take a comma as the separator of a list; the salt must come back whole, as
    // "a,b".
    QTest::newRow("comma in salt") << true << QByteArray("passwordSalt=a,b\n") << "a,b"
                                   << defaultPasswordPrefix;
}

void TestUsers::settingsFromFile()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QString, salt);
    QFETCH(QString, prefix);
    QCOMPARE(UserTable::settingsPathIn(LocalStore::homeDataDirectory(StoreRole::Server)),
             home->path() + "/tavikServerData/serverSettings.ini");
    QCOMPARE(settingsPathOf(files()), files().dataDirectory() + "/serverSettings.ini");
    if (fileExists)
        QVERIFY(writeSettingsFile(files(), content));
    // Values that fit no row are set first. If loading merely left an absent key alone, "stale"
    // would show in the hash and the rows that expect defaults would fail.
    users().setPasswordSettings("stale salt", "stale");

    users().loadPasswordSettings();

    // The settings are not read back directly. The hash depends on both salt and prefix, so one
    // comparison covers the two.
    QCOMPARE(users().passwordStoreHash("Anna", annasPassword),
             expectedStoreHash("Anna", annasPassword, salt, prefix));
    // Loading must not create a settings file where there was none.
    QCOMPARE(QFileInfo::exists(settingsPathOf(files())), fileExists);
}

void TestUsers::otherSaltLocksOutOldAccounts()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    const QString defaultHash = users().passwordStoreHash("Anna", annasPassword);

    QVERIFY(writeSettingsFile(files(), "passwordSalt=Pepper\n"));
    users().loadPasswordSettings();
    QVERIFY(users().passwordStoreHash("Anna", annasPassword) != defaultHash);
    // The stored hash itself has not changed. The check mixes the current salt and prefix into the
    // password, so it no longer arrives at the stored value.
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountRefused));

    QVERIFY(writeSettingsFile(
        files(), "passwordSalt=OrangeKettleMountainDrumBeatFog\npasswordPrefix=60394716\n"));
    users().loadPasswordSettings();
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountRefused));

    // Going back to the settings under which the account was created lets Anna in again, so the
    // refused logins did not alter what is stored for her.
    users().setPasswordSettings(defaultPasswordSalt, defaultPasswordPrefix);
    QCOMPARE(users().checkPassword("Anna", annasPassword), int(AccountDone));
}

void TestUsers::valuePageText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("administrator") << "value/user/Anna/rights" << "5";
    QTest::newRow("leading slash") << "/value/user/Anna/rights" << "5";
    QTest::newRow("banned") << "value/user/Bob/rights" << "-2";
    // A well-formed rights page of an unknown user reads "0", whereas the names below that are no
    // rights page at all give an empty text.
    QTest::newRow("unknown user") << "value/user/X/rights" << "0";
    QTest::newRow("address") << "value/user/10.0.0.7/rights" << "0";
    QTest::newRow("no user") << "value/user//rights" << "";
    QTest::newRow("no rights") << "value/user/Anna" << "";
    QTest::newRow("other value") << "value/user/Anna/colour" << "";
    // The name must end with rights; a further part makes it a different page.
    QTest::newRow("after rights") << "value/user/Anna/rights/x" << "";
    QTest::newRow("not a user value") << "value/Anna/rights" << "";
    QTest::newRow("not a value") << "user/Anna/rights" << "";
}

void TestUsers::valuePageText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Puts the levels in place directly, as accounts made by createUserAccount start at 5 or 1 and
    // could not give Bob -2 without a level change.
    QVERIFY(loadUsersWithLevels(files(), users(), {{"Anna", 5}, {"Bob", -2}}));
    QCOMPARE(users().valuePageText(name), text);
}

void TestUsers::levelChange_data()
{
    QTest::addColumn<int>("requesterLevel");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("targetLevel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("result");

    const QString target = "value/user/Target/rights";
    // Held as int to match the type of the result column, which an enum value streamed into the
    // row would not.
    const int changed = LevelChanged;
    const int failed = LevelChangeFailed;

    // A target on the requester's own level cannot be changed, even downwards; it has to be below.
    QTest::newRow("3 sets 3") << 3 << true << 3 << target << "2" << failed;
    QTest::newRow("3 raises 1 to 2") << 3 << true << 1 << target << "2" << changed;
    QTest::newRow("3 lowers 1 to 0") << 3 << true << 1 << target << "0" << changed;
    QTest::newRow("3 bans 1") << 3 << true << 1 << target << "-2" << changed;
    QTest::newRow("3 unbans -1") << 3 << true << -1 << target << "1" << changed;
    // The new level must be below the requester's own as well, so 3 may give 2 but not 3. For the
    // same reason 5 can give 4 and not 5.
    QTest::newRow("3 raises 1 to 3") << 3 << true << 1 << target << "3" << failed;
    QTest::newRow("3 lowers 4") << 3 << true << 4 << target << "1" << failed;
    QTest::newRow("5 gives 4") << 5 << true << 1 << target << "4" << changed;
    QTest::newRow("5 gives 5") << 5 << true << 1 << target << "5" << failed;
    QTest::newRow("5 lowers 4") << 5 << true << 4 << target << "2" << changed;
    // At level 2 setting 1 to 1 succeeds, but the next three rows refuse a step down to 0 and a
    // rise from -1 or 0. Bans and their removal thus need more than level 2.
    QTest::newRow("2 sets 1 to 1") << 2 << true << 1 << target << "1" << changed;
    QTest::newRow("2 lowers 1 to 0") << 2 << true << 1 << target << "0" << failed;
    QTest::newRow("2 unbans -1") << 2 << true << -1 << target << "1" << failed;
    QTest::newRow("2 raises 0 to 1") << 2 << true << 0 << target << "1" << failed;
    QTest::newRow("1 sets 0 to 0") << 1 << true << 0 << target << "0" << failed;
    QTest::newRow("0 bans -1") << 0 << true << -1 << target << "-2" << failed;
    // -2 is the lowest level accepted, as the rows above show, so -3 fails even for an
    // administrator.
    QTest::newRow("below range") << 5 << true << 1 << target << "-3" << failed;
    QTest::newRow("above range") << 5 << true << 1 << target << "6" << failed;
    QTest::newRow("not a number") << 5 << true << 1 << target << "two" << failed;
    // The text is read as a decimal number, so a prefix such as 0x is not understood.
    QTest::newRow("hexadecimal") << 5 << true << 1 << target << "0x2" << failed;
    QTest::newRow("empty content") << 5 << true << 1 << target << "" << failed;
    // Whitespace after the number is tolerated, both by the table and by the toInt with which
    // levelChange works out the expected text.
    QTest::newRow("line feed after number") << 5 << true << 1 << target << "2\n" << changed;
    QTest::newRow("leading slash") << 5 << true << 1 << "/value/user/Target/rights" << "2"
                                   << changed;
    QTest::newRow("no rights part") << 5 << true << 1 << "value/user/Target" << "2" << failed;
    QTest::newRow("other value") << 5 << true << 1 << "value/user/Target/right" << "2" << failed;
    QTest::newRow("not a user value") << 5 << true << 1 << "value/Target/rights" << "2" << failed;
    QTest::newRow("not a value") << 5 << true << 1 << "user/Target/rights" << "2" << failed;

    QTest::newRow("3 reserves unknown at 0") << 3 << false << 0 << target << "0" << changed;
    QTest::newRow("3 bans unknown") << 3 << false << 0 << target << "-2" << changed;
    // A name without an account can be entered at 0 or below, but a positive level needs an
    // account with a password.
    QTest::newRow("5 gives unknown 1") << 5 << false << 0 << target << "1" << failed;
    QTest::newRow("2 bans unknown") << 2 << false << 0 << target << "-1" << failed;
    QTest::newRow("5 bans address") << 5 << false << 0 << "value/user/10.0.0.7/rights" << "-1"
                                    << changed;
    QTest::newRow("5 bans no name") << 5 << false << 0 << "value/user//rights" << "-1" << failed;
    // The file separates fields by whitespace, so a line "A 1 5 invalidHash -1" would be read as
    // user A with hash 1 and level 5. A line feed in a name would split the entry in the same way.
    QTest::newRow("5 bans name with space") << 5 << false << 0 << "value/user/A 1 5/rights" << "-1"
                                            << failed;
    QTest::newRow("5 bans name with line feed") << 5 << false << 0
                                                << "value/user/A\nB/rights" << "-1" << failed;
}

void TestUsers::levelChange()
{
    QFETCH(int, requesterLevel);
    QFETCH(bool, targetExists);
    QFETCH(int, targetLevel);
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(int, result);
    QMap<QString, int> levels{{"Requester", requesterLevel}};
    // Without this entry the target is unknown to the table, which is not the same as a target at
    // level 0; targetLevel is then unused.
    if (targetExists)
        levels.insert("Target", targetLevel);
    QVERIFY(loadUsersWithLevels(files(), users(), levels));
    // Taken before the attempt, so a refused change can be shown to leave the page text as it was,
    // including the empty text of names that are no rights page.
    const QString before = users().valuePageText(name);

    QCOMPARE(users().setUserLevel(name, content, "Requester"), result);

    // The page shows the number in plain form: content "2\n" must read back as "2".
    const QString expectedText = result == LevelChanged ? QString::number(content.toInt()) : before;
    QCOMPARE(users().valuePageText(name), expectedText);
    QCOMPARE(users().userLevel("Requester"), requesterLevel);
    // The count grows by one only when a successful change reserved a name that had no entry;
    // other rows must not add one.
    QCOMPARE(users().userCount(),
             levels.size() + (result == LevelChanged && !targetExists ? 1 : 0));
}

void TestUsers::changedLevelIsSaved()
{
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users().createUserAccount("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "3", "Anna"), int(LevelChanged));

    users().loadTable();
    QCOMPARE(users().userLevel("Bob"), 3);
    // The line appended for a new level carries the old hash with it, so Bob's password still
    // works after the reload.
    QCOMPARE(users().checkPassword("Bob", bobsPassword), int(AccountDone));

    // Carl is not in the table, so he asks with level 0. In the next two lines Bob, at level 3,
    // can neither raise himself to 4 nor touch Anna at 5.
    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "2", "Carl"), int(LevelChangeFailed));
    QCOMPARE(users().setUserLevel("value/user/Bob/rights", "4", "Bob"), int(LevelChangeFailed));
    QCOMPARE(users().setUserLevel("value/user/Anna/rights", "1", "Bob"), int(LevelChangeFailed));
    // Loaded once more so that a refused change would also be noticed if it had reached the file
    // but not the table.
    users().loadTable();
    QCOMPARE(users().userLevel("Anna"), 5);
    QCOMPARE(users().userLevel("Bob"), 3);
}

void TestUsers::reservationIsSavedAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    // The rows cover the three levels that a name without an account can be given: -1, -2 and 0.
    QTest::newRow("name banned before it is registered") << "Mallory" << "-1";
    QTest::newRow("address banned") << "10.0.0.7" << "-2";
    QTest::newRow("name reserved") << "Reserved" << "0";
}

// A restart reads the table back from the store: what was acknowledged must be there.
void TestUsers::reservationIsSavedAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, level);
    QCOMPARE(users().createUserAccount("Anna", annasPassword), int(AccountDone));

    QCOMPARE(users().setUserLevel("value/user/" + name + "/rights", level, "Anna"), int(LevelChanged));

    // The line feeds on both sides make this a match for a whole line, so a longer name that ends
    // in the same letters would not pass.
    QVERIFY(readUserFileBytes(files()).contains("\n" + name.toUtf8() + " invalidHash "
                                                + level.toUtf8() + "\n"));
    // A second table over the same pages takes the part of the restarted server. The first one has
    // not been told to save, so the change must have reached the file when setUserLevel returned.
    UserTable restarted(server->pages, settingsPathOf(files()));
    restarted.load();
    restarted.setPasswordIterations(quickPasswordIterations);
    // Anna and the reserved name; the entry without a usable password counts like an account.
    QCOMPARE(restarted.userCount(), 2);
    QCOMPARE(restarted.userLevel(name), level.toInt());
    QCOMPARE(restarted.userLevel("Anna"), 5);
    QCOMPARE(restarted.checkPassword(name, bobsPassword), int(AccountRefused));
    QCOMPARE(restarted.checkPassword("Anna", annasPassword), int(AccountDone));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
