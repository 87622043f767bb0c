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

inline const QString userFilePage = QStringLiteral("protected/usersPasswords.txt");
inline const QString defaultPasswordSalt = QStringLiteral("OrangeKettleMountainDrumBeatFog");
inline const QString defaultPasswordPrefix = QStringLiteral("60394715");

// Results of the account operations.
enum AccountResult { AccountDone = 1, AccountRefused = 2, AccountExists = 3 };
// Results of a rights value-page write, the answer types of a commit.
enum LevelChangeResult { LevelChanged = 6, LevelChangeFailed = 9 };

class UserTable
{
public:
    // Empty until load(); settingsPath names the INI file with the keys passwordSalt and
    // passwordPrefix.
    UserTable(PageStore &pages, const QString &settingsPath);

    // The settings file of a server whose data directory is dataDirectory.
    static QString settingsPathIn(const QString &dataDirectory);

    // The password settings, then the accounts.
    void load();
    // Missing keys fall back to the defaults.
    void loadPasswordSettings();
    void setPasswordSettings(const QString &salt, const QString &prefix);
    void loadTable();            // empties the table first
    bool save();

    int userLevel(const QString &user) const;
    int userCount() const;

    QString passwordStoreHash(const QString &user, const QString &passwordHash) const;
    int checkPassword(const QString &user, const QString &passwordHash) const;
    int createUserAccount(const QString &user, const QString &passwordHash);

    QString valuePageText(const QString &name) const;
    int setUserLevel(const QString &name, const QString &content, const QString &requester);

private:
    struct Account
    {
        QString storedHash;
        int level = 0;
    };

    QByteArray fileContent() const;
    void readAccounts(QTextStream &stream);
    int changeExistingLevel(const QString &target, int newLevel, int requesterLevel);
    int reserveUserName(const QString &target, int newLevel, int requesterLevel);

    PageStore &pages;
    QString settingsPath;
    QString salt = defaultPasswordSalt;
    QString prefix = defaultPasswordPrefix;
    QMap<QString, Account> accounts;
};

#endif
