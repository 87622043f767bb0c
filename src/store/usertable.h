#ifndef TAVIK_USERTABLE_H
#define TAVIK_USERTABLE_H

#include <QByteArray>
#include <QMap>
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
// Slow on purpose: each guess at a stolen user file costs as much. The derivation runs on
// the server's one thread (about 50 ms here), so the default weighs a guess's cost against
// the time every other client waits; the settings key passwordIterations may set another
// count for the hashes stored from then on.
inline constexpr int passwordKeyIterations = 20000;

// Results of the account operations.
enum AccountResult { AccountDone = 1, AccountRefused = 2, AccountExists = 3 };
// Results of a rights value-page write, the answer types of a commit.
enum LevelChangeResult { LevelChanged = 6, LevelChangeFailed = 9 };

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
    int passwordIterations() const { return keyIterations; }
    void loadTable();            // empties the table first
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

    QByteArray fileContent() const;
    QString newStoredHash(const QString &user, const QString &passwordHash) const;
    bool needsNewHash(const QString &storedHash) const;
    bool matchesStoredHash(const QString &user, const QString &passwordHash,
                           const QString &storedHash) const;
    QByteArray loginDigest(const QString &passwordHash) const;
    void forgetAcceptedLogins();
    void readAccounts(QTextStream &stream);
    int changeExistingLevel(const QString &target, int newLevel, int requesterLevel);
    int reserveUserName(const QString &target, int newLevel, int requesterLevel);

    PageStore &pages;
    QString settingsPath;
    QString salt = defaultPasswordSalt;
    QString prefix = defaultPasswordPrefix;
    int keyIterations = passwordKeyIterations;
    QMap<QString, Account> accounts;
    QByteArray loginDigestKey;
};

#endif
