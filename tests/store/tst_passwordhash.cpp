// The stored password hashes: a slow key derivation with a salt of each account's own,
// and the older salted SHA-1 form, still accepted and stored anew at the next login.
// Every login here is checked by a table loaded afresh from the user file, as after a
// restart, so that nothing the table remembers of earlier logins can answer for the file.

#include "store/localstore.h"
#include "store/usertable.h"
#include "temporaryhome.h"
#include "temporaryserverstore.h"
#include "userfile.h"

#include <QPasswordDigestor>
#include <QtTest>

#include <memory>

namespace {

// Gives the digest as lower-case hex. It serves both for the password hashes handed to the table
// and within the older stored form.
QString sha1(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The inner hash ties the password to the user name and the salt, and the outer one adds the
// prefix. Since the name goes in, one password gives different values under two names.
QString oldStoredHash(const QString &user, const QString &passwordHash, const QString &salt,
                      const QString &prefix)
{
    return sha1(prefix + passwordHash + sha1(passwordHash + user + salt));
}

// The slow form computed here on its own, from the older form's value as its secret.
QString slowStoredHash(const QString &user, const QString &passwordHash, const QByteArray &salt,
                       int iterations)
{
    // The default salt and prefix are used here whatever the settings file says; the salt argument
    // goes into the derivation alone.
    const QByteArray secret =
        oldStoredHash(user, passwordHash, defaultPasswordSalt, defaultPasswordPrefix).toUtf8();
    // The 32 bytes asked for become the 64 hex digits that newAccountStoresSlowHash looks for.
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret,
                                                              salt, iterations, 32);
    // Four fields joined by $: derivation, iteration count, salt and key. There is no space among
    // them, so the whole value stays one field of an account line.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

// The tests hand the table the SHA-1 hex of a password, not its plain text.
const QString annasPassword = sha1(QStringLiteral("secret"));
const QString bobsPassword = sha1(QStringLiteral("hunter2"));
// A fixed salt of 16 bytes, so that a stored value can be worked out before the table ever sees
// it.
const QByteArray someSalt = QByteArray::fromHex("00112233445566778899aabbccddeeff");

// Puts two header lines before the accounts, each account being name, stored hash and level joined
// by spaces. A field must therefore hold no space or line feed. An empty list gives the header
// alone.
QByteArray userFile(const QList<QByteArrayList> &accounts)
{
    QByteArray content = "[Tavik User File]\n0\n";
    for (const QByteArrayList &fields : accounts)
        content += fields.join(' ') + '\n';
    return content;
}

// The fields of the account lines, or an empty list when a line has not three of them.
QList<QByteArrayList> accountLines(const QByteArray &content)
{
    // The split leaves an empty piece behind the last line feed, so a header without accounts
    // already gives three pieces, and fewer means the header is incomplete.
    QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 3 || !content.endsWith('\n'))
        return {};
    QList<QByteArrayList> accounts;
    // Starts behind the two header lines and stops before the empty last piece.
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        const QByteArrayList fields = lines.at(i).split(' ');
        // Two spaces in a row would give three fields with an empty one in the middle, so the
        // count alone is not enough. One bad line empties the whole result, which makes the size
        // checks of the callers fail.
        if (fields.size() != 3 || fields.contains(QByteArray()))
            return {};
        accounts << fields;
    }
    return accounts;
}

} // namespace

class TestPasswordHash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newAccountStoresSlowHash();
    void slowHashLogin_data();
    void slowHashLogin();
    void olderHashUpgradedAtLogin_data();
    void olderHashUpgradedAtLogin();
    void malformedSlowHashNeverLogsIn_data();
    void malformedSlowHashNeverLogsIn();
    void acceptedLoginDoesNotAcceptOthers();
    void iterationsSetting_data();
    void iterationsSetting();

private:
    // Usable only between init and cleanup, since server is null outside them.
    LocalStore &files() { return server->files; }
    // A table read from the store alone, as a restarted server reads it.
    std::unique_ptr<UserTable> reloadedTable();

    // Made before the server and released after it, so that the store has its temporary home for
    // as long as it lives.
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryServerStore> server;
};

// Qt Test calls this before every test function and again before every data row, so no account or
// settings file carries over from one to the next.
void TestPasswordHash::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    server = std::make_unique<TemporaryServerStore>();
    QVERIFY(server->isValid());
}

// Runs after a failed test as well; resetting a pointer that is still empty does nothing.
void TestPasswordHash::cleanup()
{
    server.reset();
    home.reset();
}

std::unique_ptr<UserTable> TestPasswordHash::reloadedTable()
{
    // Built on the same pages as server->users but with a memory of its own. A test that changes
    // the settings has to write them before it calls this.
    auto table = std::make_unique<UserTable>(server->pages,
                                             UserTable::settingsPathIn(files().dataDirectory()));
    table->load();
    return table;
}

void TestPasswordHash::newAccountStoresSlowHash()
{
    QCOMPARE(server->users.createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(server->users.createUserAccount("Bob", annasPassword), int(AccountDone));

    const QList<QByteArrayList> lines = accountLines(readUserFileBytes(files()));
    QCOMPARE(lines.size(), 2);
    // 16 bytes of salt are 32 hex digits and 32 bytes of key are 64. The salt is captured because
    // it differs from run to run.
    const QRegularExpression slowForm(
        QStringLiteral("^pbkdf2-sha256\\$20000\\$([0-9a-f]{32})\\$[0-9a-f]{64}$"));
    for (const QByteArrayList &fields : lines) {
        const QString user = QString::fromUtf8(fields.at(0));
        const QString stored = QString::fromUtf8(fields.at(1));
        const QRegularExpressionMatch match = slowForm.match(stored);
        QVERIFY2(match.hasMatch(), qPrintable(stored));
        // With the salt taken from the stored value, the expected text can be computed in full and
        // compared as a whole, key included.
        QCOMPARE(stored, slowStoredHash(user, annasPassword,
                                        QByteArray::fromHex(match.captured(1).toLatin1()),
                                        passwordKeyIterations));
    }
    // Ties the constant to the number spelled out in the pattern and in the rows further down, so
    // that a change of the default shows up here.
    QCOMPARE(passwordKeyIterations, 20000);
    // The same password under two names, and the same name in another store, get salts
    // of their own.
    QVERIFY(lines.at(0).at(1).split('$').at(2) != lines.at(1).at(1).split('$').at(2));
    TemporaryServerStore otherServer;
    QCOMPARE(otherServer.users.createUserAccount("Anna", annasPassword), int(AccountDone));
    // Name, password and iteration count are the same in both stores, so only the salt can make
    // the values differ.
    QVERIFY(accountLines(readUserFileBytes(otherServer.files)).at(0).at(1) != lines.at(0).at(1));
}

void TestPasswordHash::slowHashLogin_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("passwordHash");
    QTest::addColumn<int>("result");
    QTest::newRow("right password") << "Anna" << annasPassword << int(AccountDone);
    QTest::newRow("wrong password") << "Anna" << bobsPassword << int(AccountRefused);
    QTest::newRow("stored value as password")
        << "Anna" << slowStoredHash("Anna", annasPassword, someSalt, 1000) << int(AccountRefused);
    // This value is the very secret the key is derived from. Given as a password hash it goes
    // through the older form once more, so it must not match.
    QTest::newRow("older form as password")
        << "Anna" << oldStoredHash("Anna", annasPassword, defaultPasswordSalt, defaultPasswordPrefix)
        << int(AccountRefused);
    QTest::newRow("other user") << "Bob" << annasPassword << int(AccountRefused);
    // User names are compared with their case, so anna has no account.
    QTest::newRow("other case of name") << "anna" << annasPassword << int(AccountRefused);
}

void TestPasswordHash::slowHashLogin()
{
    QFETCH(QString, user);
    QFETCH(QString, passwordHash);
    QFETCH(int, result);
    QCOMPARE(server->users.createUserAccount("Anna", annasPassword), int(AccountDone));
    QCOMPARE(server->users.createUserAccount("Bob", bobsPassword), int(AccountDone));
    const QByteArray saved = readUserFileBytes(files());

    QCOMPARE(reloadedTable()->checkPassword(user, passwordHash), result);
    // The new accounts already have the current iteration count, so neither an accepted nor a
    // refused login may write to the file.
    QCOMPARE(readUserFileBytes(files()), saved);
}

void TestPasswordHash::olderHashUpgradedAtLogin_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("salt");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("anna");
    // Chooses what Anna's line starts with. Bob's line has the older form in either case, so salt
    // and prefix matter in every row.
    QTest::addColumn<bool>("fewerIterations");
    QTest::newRow("default settings") << QByteArray() << defaultPasswordSalt
                                      << defaultPasswordPrefix << "Anna" << false;
    // The older form is checked with the configured salt and prefix, so the two columns must
    // repeat what the settings text says.
    QTest::newRow("salt and prefix set") << QByteArray("passwordSalt=Pepper\npasswordPrefix=12345678\n")
                                         << "Pepper" << "12345678" << "Anna" << false;
    // The name has a letter of two bytes in UTF-8, so the file and the hash must both encode it
    // the same way.
    QTest::newRow("non-ASCII name") << QByteArray() << defaultPasswordSalt << defaultPasswordPrefix
                                    << QString::fromUtf8("Zoë") << false;
    QTest::newRow("slow form, fewer iterations") << QByteArray() << defaultPasswordSalt
                                                 << defaultPasswordPrefix << "Anna" << true;
}

// The older form (or the slow form with fewer iterations than now) logs in, and that
// login stores the account in the slow form; the other accounts stay as they were.
void TestPasswordHash::olderHashUpgradedAtLogin()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, salt);
    QFETCH(QString, prefix);
    QFETCH(QString, anna);
    QFETCH(bool, fewerIterations);
    QFile settingsFile(UserTable::settingsPathIn(files().dataDirectory()));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    QCOMPARE(settingsFile.write(settings), settings.size());
    // Closed before any table is loaded, so that the settings have reached the file by the time
    // they are read.
    settingsFile.close();
    const QByteArray annasOldHash = fewerIterations
                                        ? slowStoredHash(anna, annasPassword, someSalt, 1000).toUtf8()
                                        : oldStoredHash(anna, annasPassword, salt, prefix).toUtf8();
    const QByteArrayList bobsLine{"Bob", oldStoredHash("Bob", bobsPassword, salt, prefix).toUtf8(), "1"};
    const QByteArray before = userFile({{anna.toUtf8(), annasOldHash, "4"}, bobsLine});
    QVERIFY(writeUserFileBytes(files(), before));

    // A refused login must leave the file alone; storing anew at this point would save a hash of
    // the wrong password.
    QCOMPARE(reloadedTable()->checkPassword(anna, bobsPassword), int(AccountRefused));
    QCOMPARE(readUserFileBytes(files()), before);

    QCOMPARE(reloadedTable()->checkPassword(anna, annasPassword), int(AccountDone));

    // The account is appended in its new form, which as the name's last line is the one
    // read; the lines before stay as they were.
    const QByteArray afterBytes = readUserFileBytes(files());
    QVERIFY(afterBytes.startsWith(before));
    const QList<QByteArrayList> after = accountLines(afterBytes);
    // The two lines from before and the one appended.
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(2).at(0), anna.toUtf8());
    // The level has to move along to the new line, because that line now stands for the account.
    QCOMPARE(after.at(2).at(2), QByteArray("4"));
    // The salt is new, so only form and count can be compared here; the logins below show that the
    // key fits.
    QVERIFY2(after.at(2).at(1).startsWith("pbkdf2-sha256$20000$"), after.at(2).at(1).constData());
    QCOMPARE(after.at(1), bobsLine);
    const std::unique_ptr<UserTable> restarted = reloadedTable();
    QCOMPARE(restarted->checkPassword(anna, annasPassword), int(AccountDone));
    QCOMPARE(restarted->checkPassword("Bob", bobsPassword), int(AccountDone));
    QCOMPARE(reloadedTable()->checkPassword(anna, bobsPassword), int(AccountRefused));
}

void TestPasswordHash::malformedSlowHashNeverLogsIn_data()
{
    QTest::addColumn<QString>("stored");
    // Every row but the first changes one thing in this value, so a refusal can be put down to
    // that change. Unchanged it would log in, as the row with fewer iterations in
    // olderHashUpgradedAtLogin shows.
    const QString good = slowStoredHash("Anna", annasPassword, someSalt, 1000);
    const QStringList fields = good.split('$');
    // Works on a copy of the fields, numbered 0 for the derivation, 1 for the count, 2 for the
    // salt and 3 for the key.
    const auto with = [&](int field, const QString &value) {
        QStringList changed = fields;
        changed[field] = value;
        return changed.join('$');
    };
    QTest::newRow("other key") << slowStoredHash("Anna", bobsPassword, someSalt, 1000);
    QTest::newRow("other salt") << with(2, QString(32, QLatin1Char('a')));
    // The count is part of the derivation: 999 rounds give another key than the 1000 it was stored
    // with.
    QTest::newRow("other iteration count") << with(1, "999");
    QTest::newRow("zero iterations") << with(1, "0");
    QTest::newRow("negative iterations") << with(1, "-1000");
    QTest::newRow("iterations not a number") << with(1, "many");
    QTest::newRow("other derivation") << with(0, "pbkdf2-sha1");
    // Decoded, these are the same key bytes, but only the lower-case spelling is accepted.
    QTest::newRow("upper-case key") << with(3, fields.at(3).toUpper());
    // The length is right but no character is a hex digit; QByteArray::fromHex would skip them all
    // and give an empty key.
    QTest::newRow("key not hex") << with(3, QString(64, QLatin1Char('g')));
    QTest::newRow("empty salt") << with(2, QString());
    // 31 digits do not make whole bytes.
    QTest::newRow("odd salt length") << with(2, fields.at(2).chopped(1));
    QTest::newRow("field missing") << QStringList(fields.mid(0, 3)).join('$');
    // The first four fields are correct, so the number of fields has to be checked too.
    QTest::newRow("field too many") << good + "$00";
    // The 31 bytes left are still the true start of the key, so a comparison over the stored
    // length alone would accept them.
    QTest::newRow("key too short") << with(3, fields.at(3).chopped(2));
    QTest::newRow("key too long") << with(3, fields.at(3) + "00");
    // The number fits an int, so reading it succeeds and only a bound can refuse it, before the
    // login would start two billion rounds.
    QTest::newRow("iterations over the bound") << with(1, "2000000000");
}

void TestPasswordHash::malformedSlowHashNeverLogsIn()
{
    QFETCH(QString, stored);
    QVERIFY(writeUserFileBytes(files(), userFile({{"Anna", stored.toUtf8(), "5"}})));

    // The password is the right one, so the refusal can come only from the stored text.
    QCOMPARE(reloadedTable()->checkPassword("Anna", annasPassword), int(AccountRefused));
    // The line is still read as an account and keeps its level; only logging in fails.
    QCOMPARE(reloadedTable()->userLevel("Anna"), 5);
}

// Once a password was accepted, further messages of that user are answered without the
// slow derivation; a wrong password must still be refused then.
void TestPasswordHash::acceptedLoginDoesNotAcceptOthers()
{
    QVERIFY(writeUserFileBytes(
        files(), userFile({{"Anna", slowStoredHash("Anna", annasPassword, someSalt, passwordKeyIterations).toUtf8(), "5"}})));
    // The server's own table is used here instead of a reloaded one, because what it remembers
    // between logins is what is tested.
    UserTable &users = server->users;
    // The file was written past this table, so it has to be told to read it.
    users.loadTable();
    QCOMPARE(users.checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users.checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users.checkPassword("Anna", bobsPassword), int(AccountRefused));
    // The same hex digits in upper case are another password hash, so a remembered login must be
    // compared exactly.
    QCOMPARE(users.checkPassword("Anna", annasPassword.toUpper()), int(AccountRefused));
    // The refused attempts in between must not spoil the accepted login.
    QCOMPARE(users.checkPassword("Anna", annasPassword), int(AccountDone));
    QCOMPARE(users.createUserAccount("Bob", bobsPassword), int(AccountDone));
    // Bob's account is made while Anna's login is remembered; her password must not count for him.
    QCOMPARE(users.checkPassword("Bob", annasPassword), int(AccountRefused));
    QCOMPARE(users.checkPassword("Bob", bobsPassword), int(AccountDone));
}

void TestPasswordHash::iterationsSetting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("storedIterations");
    QTest::addColumn<int>("iterationsAfterLogin");
    QTest::newRow("set") << QByteArray("passwordIterations=2000\n") << 2000 << 1000 << 2000;
    // 3000 stored rounds against 2000 configured: the stored hash is the stronger one and is not
    // brought down.
    QTest::newRow("more stored than set") << QByteArray("passwordIterations=2000\n") << 2000 << 3000
                                          << 3000;
    QTest::newRow("as many stored as set") << QByteArray("passwordIterations=2000\n") << 2000
                                           << 2000 << 2000;
    // A setting that cannot be used gives way to the default of 20000, which shows both in the
    // getter and in the hash stored at the login.
    QTest::newRow("zero") << QByteArray("passwordIterations=0\n") << 20000 << 1000 << 20000;
    QTest::newRow("negative") << QByteArray("passwordIterations=-5\n") << 20000 << 1000 << 20000;
    QTest::newRow("not a number") << QByteArray("passwordIterations=many\n") << 20000 << 1000
                                  << 20000;
    QTest::newRow("over the bound") << QByteArray("passwordIterations=2000000000\n") << 20000
                                    << 1000 << 20000;
}

// The count for the hashes stored from then on; a stored hash with fewer iterations is
// stored anew at its next login, one with more is kept.
void TestPasswordHash::iterationsSetting()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, iterations);
    QFETCH(int, storedIterations);
    QFETCH(int, iterationsAfterLogin);
    QFile settingsFile(UserTable::settingsPathIn(files().dataDirectory()));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    QCOMPARE(settingsFile.write(settings), settings.size());
    settingsFile.close();
    const QString stored = slowStoredHash("Anna", annasPassword, someSalt, storedIterations);
    QVERIFY(writeUserFileBytes(files(), userFile({{"Anna", stored.toUtf8(), "5"}})));

    const std::unique_ptr<UserTable> users = reloadedTable();
    QCOMPARE(users->passwordIterations(), iterations);
    QCOMPARE(users->checkPassword("Anna", annasPassword), int(AccountDone));

    // The last line of the name is the one read.
    const QByteArray storedNow = accountLines(readUserFileBytes(files())).constLast().value(1);
    QCOMPARE(storedNow.split('$').value(1).toInt(), iterationsAfterLogin);
    // With the count unchanged the whole text must be the same; a hash stored anew under another
    // salt would have the same count and slip through the check above.
    if (iterationsAfterLogin == storedIterations)
        QCOMPARE(storedNow, stored.toUtf8());
    QCOMPARE(reloadedTable()->checkPassword("Anna", annasPassword), int(AccountDone));
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
