#ifndef TAVIK_USERTABLE_H
#define TAVIK_USERTABLE_H

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

class PageStore;
class QTextStream;

// The server's user accounts: for each user name a stored password hash and a rights
// level (-2 to 5). The table is kept in the page "protected/usersPasswords.txt" of the
// server's store; the password salt and prefix come from the server settings file.
//
// A stored hash is "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key in lower-case
// hex): PBKDF2-HMAC-SHA256 with a random salt of the account's own over the salted SHA-1
// form (passwordStoreHash), so the server's salt and prefix still go into it. Accounts
// stored in that older SHA-1 form still log in, and are stored anew at their next login.

inline const QString userFilePage = QStringLiteral("protected/usersPasswords.txt");
inline const QString defaultPasswordSalt = QStringLiteral("OrangeKettleMountainDrumBeatFog");
inline const QString defaultPasswordPrefix = QStringLiteral("60394715");
inline const QString passwordKeyDerivation = QStringLiteral("pbkdf2-sha256");
// Slow on purpose: each guess at a stolen user file costs as much. The derivation takes
// about 50 ms here, so the default weighs a guess's cost against the time a client waits
// for its login; the settings key passwordIterations may set another count for the hashes
// stored from then on.
inline constexpr int passwordKeyIterations = 20000;

// Results of the account operations.
enum AccountResult { AccountDone = 1, AccountRefused = 2, AccountExists = 3 };
// Results of a rights value-page write, the answer types of a commit.
enum LevelChangeResult { LevelChanged = 6, LevelChangeFailed = 9 };

// Safe to use from several threads at once. The slow key derivation runs with no lock
// held, so that one login or account creation never holds up the other requests; every
// change of an account is appended to the user file as one line (the last line of a name
// wins), and the file is written anew only when it holds far more lines than accounts.
class UserTable
{
public:
    // Empty until load(); settingsPath names the INI file with the keys passwordSalt,
    // passwordPrefix and passwordIterations.
    UserTable(PageStore &pages, const QString &settingsPath);

    // The settings file of a server whose data directory is dataDirectory.
    static QString settingsPathIn(const QString &dataDirectory);

    // The password settings, then the accounts.
    void load();
    // Missing keys fall back to the defaults.
    void loadPasswordSettings();
    void setPasswordSettings(const QString &salt, const QString &prefix);
    // For the hashes stored from now on; counts out of range fall back to the default.
    void setPasswordIterations(int iterations);
    int passwordIterations() const;
    void loadTable();            // empties the table first
    // On a store that other servers change as well, catchUp() reads the table again when
    // the user file changed since it was read, so that accounts and levels set through
    // any server count from the next request on; otherwise it does nothing.
    void setStoreShared(bool shared);
    void catchUp();
    // Writes the user file anew, one line per account.
    bool save();

    int userLevel(const QString &user) const;
    int userCount() const;

    // The older stored form, and the secret the slow form is derived from.
    QString passwordStoreHash(const QString &user, const QString &passwordHash) const;
    // A successful check stores an older form anew in the slow one.
    int checkPassword(const QString &user, const QString &passwordHash);
    int createUserAccount(const QString &user, const QString &passwordHash);

    QString valuePageText(const QString &name) const;
    int setUserLevel(const QString &name, const QString &content, const QString &requester);

private:
    struct Account
    {
        QString storedHash;
        int level = 0;
        // Keyed digest of the password hash last accepted, so that every message of a
        // logged-in user does not pay for the slow derivation again.
        QByteArray acceptedLogin;
    };
    using Accounts = QMap<QString, Account>;
    struct PasswordSettings
    {
        QString salt;
        QString prefix;
        int iterations = 0;
    };

    static QByteArray fileContent(const Accounts &table);
    static bool readAccounts(QTextStream &stream, Accounts *table, int *lines);
    void keepAcceptedLogins(Accounts *table) const;
    PasswordSettings passwordSettings() const;
    QByteArray loginDigest(const QString &passwordHash) const;
    void forgetAcceptedLogins();
    int levelOf(const QString &user) const;
    bool findAccount(const QString &user, Account *account) const;
    void rememberLogin(const QString &user, const QString &checkedHash,
                       const PasswordSettings &checkedWith, const QByteArray &digest);
    void storeNewHash(const QString &user, const QString &checkedHash, const QString &newHash,
                      const QByteArray &digest);
    int changeExistingLevel(const QString &target, const Account &account, int newLevel,
                            int requesterLevel);
    int reserveUserName(const QString &target, int newLevel, int requesterLevel);

    // The user file; callers hold fileMutex.
    bool storeAccount(const QString &name, const Account &account);
    bool appendAccount(const QString &name, const Account &account);
    bool writeWholeFile(const Accounts &table);
    void compactIfLong();

    PageStore &pages;
    const QString settingsPath;
    const QByteArray loginDigestKey;

    // Held by every change from its checks until the table took it, so that the user
    // file's lines come in the order the table changed; taken before tableMutex.
    QMutex fileMutex;
    // Guards everything below; never held while a key is derived or a file is written.
    mutable QMutex tableMutex;
    QString salt = defaultPasswordSalt;
    QString prefix = defaultPasswordPrefix;
    int keyIterations = passwordKeyIterations;
    Accounts accounts;
    // The account lines in the user file, and whether a line may be appended to it: not
    // to a file that is missing, malformed or without its last line feed.
    int fileAccountLines = 0;
    bool fileTakesAppends = false;
    QString loadedFileHash;      // of the user file as the table was read from it
    bool storeShared = false;
};

#endif
