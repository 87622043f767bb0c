#include "store/usertable.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

namespace {

struct UserRecord
{
    QString storedHash;
    int level = 0;
};

struct PasswordSettings
{
    QString salt = defaultPasswordSalt;
    QString prefix = defaultPasswordPrefix;
};

QMap<QString, UserRecord> &userTable()
{
    static QMap<QString, UserRecord> table;
    return table;
}

PasswordSettings &passwordSettings()
{
    static PasswordSettings settings;
    return settings;
}

const QString userFileHeader = QStringLiteral("[Tavik User File]");
const QString userFileVersion = QStringLiteral("0");
const QString rightsPageSuffix = QStringLiteral("/rights");

constexpr int lowestLevel = -2;
constexpr int highestLevel = 5;
constexpr int firstAccountLevel = 5;
constexpr int newAccountLevel = 1;
constexpr int minimumPasswordHashLength = 6;
constexpr int levelToManageOthers = 3;
constexpr int levelToReserveNames = 3;

QString settingText(const QSettings &settings, const QString &key, const QString &fallback)
{
    if (!settings.contains(key))
        return fallback;
    const QVariant value = settings.value(key);
    // An unquoted value with commas is read back by QSettings as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool hasValidUserFileStart(QTextStream &stream)
{
    if (stream.readLine() != userFileHeader)
        return false;
    bool isNumber = false;
    const int version = stream.readLine().trimmed().toInt(&isNumber);
    return isNumber && version == 0;
}

// Reads accounts until the end of the text or up to the first malformed field.
void readAccounts(QTextStream &stream)
{
    while (!stream.atEnd()) {
        QString name, storedHash, levelText;
        stream >> name >> storedHash >> levelText;
        if (name.isEmpty())
            continue;
        bool isNumber = false;
        const int level = levelText.toInt(&isNumber);
        if (!isNumber)
            return;
        userTable().insert(name, UserRecord{storedHash, level});
    }
}

QByteArray userFileContent()
{
    QString text = userFileHeader + QLatin1Char('\n') + userFileVersion + QLatin1Char('\n');
    for (auto account = userTable().cbegin(); account != userTable().cend(); ++account) {
        text += account.key() + QLatin1Char(' ') + account->storedHash + QLatin1Char(' ')
                + QString::number(account->level) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

// The target user of "value/user/<target>/rights", or an empty text for any other name.
QString rightsPageTarget(const QString &name)
{
    QString rest = withoutLeadingSlash(name);
    if (!rest.startsWith(PageNames::valuePrefix))
        return QString();
    rest.remove(0, PageNames::valuePrefix.size());
    if (!rest.startsWith(PageNames::userPrefix) || !rest.endsWith(rightsPageSuffix))
        return QString();
    return rest.mid(PageNames::userPrefix.size(),
                    rest.size() - PageNames::userPrefix.size() - rightsPageSuffix.size());
}

bool containsWhitespace(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// The user file separates its fields by whitespace, so such a name could not be read
// back and could even forge further accounts.
bool canBeStoredAsUserName(const QString &name)
{
    return !name.isEmpty() && !containsWhitespace(name);
}

bool readRequestedLevel(const QString &content, int *level)
{
    bool isNumber = false;
    *level = content.toInt(&isNumber, 10);
    return isNumber && *level >= lowestLevel && *level <= highestLevel;
}

int changeExistingLevel(const QString &target, int newLevel, int requesterLevel)
{
    UserRecord &record = userTable()[target];
    if (requesterLevel <= record.level)
        return LevelChangeFailed;
    const bool banningOrUnbanning = newLevel <= 0 || record.level <= 0;
    if (banningOrUnbanning && requesterLevel < levelToManageOthers)
        return LevelChangeFailed;
    record.level = newLevel;
    saveUserTable();
    return LevelChanged;
}

// Reserves a name nobody registered yet; the reservation is saved with the next save.
int reserveUserName(const QString &target, int newLevel, int requesterLevel)
{
    if (newLevel > 0 || requesterLevel < levelToReserveNames)
        return LevelChangeFailed;
    userTable().insert(target, UserRecord{PageNames::invalidHash, newLevel});
    return LevelChanged;
}

} // namespace

QString serverSettingsPath()
{
    return dataDirectory() + QStringLiteral("/serverSettings.ini");
}

void loadPasswordSettings()
{
    const QSettings settings(serverSettingsPath(), QSettings::IniFormat);
    setPasswordSettings(settingText(settings, QStringLiteral("passwordSalt"), defaultPasswordSalt),
                        settingText(settings, QStringLiteral("passwordPrefix"),
                                    defaultPasswordPrefix));
}

void setPasswordSettings(const QString &salt, const QString &prefix)
{
    passwordSettings().salt = salt;
    passwordSettings().prefix = prefix;
}

void loadUserTable()
{
    userTable().clear();
    QFile file(localPath(userFilePage, PathOnly));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    if (hasValidUserFileStart(stream))
        readAccounts(stream);
}

bool saveUserTable()
{
    return writeFileAtomically(localPath(userFilePage, CreatePath), userFileContent());
}

int userLevel(const QString &user)
{
    const auto account = userTable().constFind(user);
    return account == userTable().cend() ? 0 : account->level;
}

int userCount()
{
    return int(userTable().size());
}

QString passwordStoreHash(const QString &user, const QString &passwordHash)
{
    const PasswordSettings &settings = passwordSettings();
    const QString inner = sha1Hex(passwordHash + user + settings.salt);
    return sha1Hex(settings.prefix + passwordHash + inner);
}

int checkPassword(const QString &user, const QString &passwordHash)
{
    const auto account = userTable().constFind(user);
    if (account != userTable().cend() && account->storedHash == passwordStoreHash(user, passwordHash))
        return AccountDone;
    return AccountRefused;
}

int createUserAccount(const QString &user, const QString &passwordHash)
{
    if (user.isEmpty() || canonicalUserName(user) != user)
        return AccountRefused;
    if (userTable().contains(user))
        return AccountExists;
    if (QString(passwordHash).remove(QLatin1Char(' ')).size() < minimumPasswordHashLength)
        return AccountRefused;
    const int level = userTable().isEmpty() ? firstAccountLevel : newAccountLevel;
    // Stored from the hash as sent, so that logging in with the same hash matches.
    userTable().insert(user, UserRecord{passwordStoreHash(user, passwordHash), level});
    saveUserTable();
    return AccountDone;
}

QString valuePageText(const QString &name)
{
    const QString target = rightsPageTarget(name);
    return target.isEmpty() ? QString() : QString::number(userLevel(target));
}

int setUserLevel(const QString &name, const QString &content, const QString &requester)
{
    const QString target = rightsPageTarget(name);
    int newLevel = 0;
    if (!canBeStoredAsUserName(target) || !readRequestedLevel(content, &newLevel))
        return LevelChangeFailed;
    const int requesterLevel = userLevel(requester);
    if (newLevel >= requesterLevel)
        return LevelChangeFailed;
    if (userTable().contains(target))
        return changeExistingLevel(target, newLevel, requesterLevel);
    return reserveUserName(target, newLevel, requesterLevel);
}
