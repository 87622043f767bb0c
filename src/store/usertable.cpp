#include "store/usertable.h"
#include "store/localstore.h"
#include "store/pagestore.h"
#include "store/pagenames.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

namespace {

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

} // namespace

UserTable::UserTable(PageStore &pages, const QString &settingsPath)
    : pages(pages), settingsPath(settingsPath)
{
}

QString UserTable::settingsPathIn(const QString &dataDirectory)
{
    return dataDirectory + QStringLiteral("/serverSettings.ini");
}

void UserTable::load()
{
    loadPasswordSettings();
    loadTable();
}

void UserTable::loadPasswordSettings()
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    setPasswordSettings(settingText(settings, QStringLiteral("passwordSalt"), defaultPasswordSalt),
                        settingText(settings, QStringLiteral("passwordPrefix"),
                                    defaultPasswordPrefix));
}

void UserTable::setPasswordSettings(const QString &newSalt, const QString &newPrefix)
{
    salt = newSalt;
    prefix = newPrefix;
}

void UserTable::loadTable()
{
    accounts.clear();
    QByteArray content;
    if (!pages.read(PageName(userFilePage), &content))
        return;
    QTextStream stream(&content, QIODevice::ReadOnly);
    stream.setEncoding(QStringConverter::Utf8);
    if (hasValidUserFileStart(stream))
        readAccounts(stream);
}

// Reads accounts until the end of the text or up to the first malformed field.
void UserTable::readAccounts(QTextStream &stream)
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
        accounts.insert(name, Account{storedHash, level});
    }
}

QByteArray UserTable::fileContent() const
{
    QString text = userFileHeader + QLatin1Char('\n') + userFileVersion + QLatin1Char('\n');
    for (auto account = accounts.cbegin(); account != accounts.cend(); ++account) {
        text += account.key() + QLatin1Char(' ') + account->storedHash + QLatin1Char(' ')
                + QString::number(account->level) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool UserTable::save()
{
    return pages.replace(PageName(userFilePage), fileContent());
}

int UserTable::userLevel(const QString &user) const
{
    const auto account = accounts.constFind(user);
    return account == accounts.cend() ? 0 : account->level;
}

int UserTable::userCount() const
{
    return int(accounts.size());
}

QString UserTable::passwordStoreHash(const QString &user, const QString &passwordHash) const
{
    const QString inner = sha1Hex(passwordHash + user + salt);
    return sha1Hex(prefix + passwordHash + inner);
}

int UserTable::checkPassword(const QString &user, const QString &passwordHash) const
{
    const auto account = accounts.constFind(user);
    if (account != accounts.cend() && account->storedHash == passwordStoreHash(user, passwordHash))
        return AccountDone;
    return AccountRefused;
}

int UserTable::createUserAccount(const QString &user, const QString &passwordHash)
{
    if (user.isEmpty() || canonicalUserName(user) != user)
        return AccountRefused;
    if (accounts.contains(user))
        return AccountExists;
    if (QString(passwordHash).remove(QLatin1Char(' ')).size() < minimumPasswordHashLength)
        return AccountRefused;
    const int level = accounts.isEmpty() ? firstAccountLevel : newAccountLevel;
    // Stored from the hash as sent, so that logging in with the same hash matches.
    accounts.insert(user, Account{passwordStoreHash(user, passwordHash), level});
    save();
    return AccountDone;
}

QString UserTable::valuePageText(const QString &name) const
{
    const QString target = rightsPageTarget(name);
    return target.isEmpty() ? QString() : QString::number(userLevel(target));
}

int UserTable::setUserLevel(const QString &name, const QString &content, const QString &requester)
{
    const QString target = rightsPageTarget(name);
    int newLevel = 0;
    if (!canBeStoredAsUserName(target) || !readRequestedLevel(content, &newLevel))
        return LevelChangeFailed;
    const int requesterLevel = userLevel(requester);
    if (newLevel >= requesterLevel)
        return LevelChangeFailed;
    if (accounts.contains(target))
        return changeExistingLevel(target, newLevel, requesterLevel);
    return reserveUserName(target, newLevel, requesterLevel);
}

int UserTable::changeExistingLevel(const QString &target, int newLevel, int requesterLevel)
{
    Account &account = accounts[target];
    if (requesterLevel <= account.level)
        return LevelChangeFailed;
    const bool banningOrUnbanning = newLevel <= 0 || account.level <= 0;
    if (banningOrUnbanning && requesterLevel < levelToManageOthers)
        return LevelChangeFailed;
    account.level = newLevel;
    save();
    return LevelChanged;
}

// Reserves a name nobody registered yet; the reservation is saved with the next save.
int UserTable::reserveUserName(const QString &target, int newLevel, int requesterLevel)
{
    if (newLevel > 0 || requesterLevel < levelToReserveNames)
        return LevelChangeFailed;
    accounts.insert(target, Account{PageNames::invalidHash, newLevel});
    return LevelChanged;
}
