#ifndef TAVIK_USERTABLE_H
#define TAVIK_USERTABLE_H

#include <QString>

// The server's process-wide table of user accounts: for each user name a stored
// password hash and a rights level (-2 to 5). It is kept in the page
// "protected/usersPasswords.txt" of the server's store.

inline const QString userFilePage = QStringLiteral("protected/usersPasswords.txt");
inline const QString defaultPasswordSalt = QStringLiteral("OrangeKettleMountainDrumBeatFog");
inline const QString defaultPasswordPrefix = QStringLiteral("60394715");

// Results of the account operations.
enum AccountResult { AccountDone = 1, AccountRefused = 2, AccountExists = 3 };
// Results of a rights value-page write, the answer types of a commit.
enum LevelChangeResult { LevelChanged = 6, LevelChangeFailed = 9 };

// Reads the password salt and prefix from the server settings file in the data
// directory ("serverSettings.ini", keys passwordSalt and passwordPrefix), falling back
// to the defaults for missing keys.
void loadPasswordSettings();
void setPasswordSettings(const QString &salt, const QString &prefix);
QString serverSettingsPath();

void loadUserTable();            // empties the table first
bool saveUserTable();
int userLevel(const QString &user);
int userCount();

QString passwordStoreHash(const QString &user, const QString &passwordHash);
int checkPassword(const QString &user, const QString &passwordHash);
int createUserAccount(const QString &user, const QString &passwordHash);

QString valuePageText(const QString &name);
int setUserLevel(const QString &name, const QString &content, const QString &requester);

#endif
