#include "store/usertable.h"
#include "store/localstore.h"
#include "store/pagestore.h"
#include "store/pagenames.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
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

constexpr int passwordSaltBytes = 16;
constexpr int passwordKeyBytes = 32;
// Beyond this a damaged iteration count would keep the server busy for minutes per login.
constexpr int maximumPasswordKeyIterations = 100 * passwordKeyIterations;
constexpr int loginDigestKeyBytes = 32;

// The fields of a stored hash in the slow form.
struct DerivedKey
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// QByteArray::fromHex skips what is no hex digit; a stored field must be nothing else.
bool readLowerHex(const QString &text, QByteArray *bytes)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    *bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

bool isIterationCount(int iterations)
{
    return iterations > 0 && iterations <= maximumPasswordKeyIterations;
}

bool readDerivedKey(const QString &storedHash, DerivedKey *derived)
{
    const QStringList fields = storedHash.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields.at(0) != passwordKeyDerivation)
        return false;
    bool isNumber = false;
    derived->iterations = fields.at(1).toInt(&isNumber);
    return isNumber && isIterationCount(derived->iterations)
           && readLowerHex(fields.at(2), &derived->salt)
           && readLowerHex(fields.at(3), &derived->key) && derived->key.size() == passwordKeyBytes;
}

QString derivedKeyText(const DerivedKey &derived)
{
    return passwordKeyDerivation + QLatin1Char('$') + QString::number(derived.iterations)
           + QLatin1Char('$') + QString::fromLatin1(derived.salt.toHex()) + QLatin1Char('$')
           + QString::fromLatin1(derived.key.toHex());
}

QByteArray deriveKey(const QString &secret, const QByteArray &salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt,
                                              iterations, quint64(length));
}

// Takes as long whichever byte differs first.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a.at(i) ^ b.at(i));
    return difference == 0;
}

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

int iterationsSetting(const QSettings &settings)
{
    bool isNumber = false;
    const int iterations =
        settingText(settings, QStringLiteral("passwordIterations"), QString()).toInt(&isNumber);
    return isNumber ? iterations : passwordKeyIterations;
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
    : pages(pages), settingsPath(settingsPath), loginDigestKey(randomBytes(loginDigestKeyBytes))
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
    setPasswordIterations(iterationsSetting(settings));
}

void UserTable::setPasswordSettings(const QString &newSalt, const QString &newPrefix)
{
    salt = newSalt;
    prefix = newPrefix;
    forgetAcceptedLogins();
}

void UserTable::setPasswordIterations(int iterations)
{
    keyIterations = isIterationCount(iterations) ? iterations : passwordKeyIterations;
}

void UserTable::forgetAcceptedLogins()
{
    for (Account &account : accounts)
        account.acceptedLogin.clear();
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
        accounts.insert(name, Account{storedHash, level, QByteArray()});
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

QString UserTable::newStoredHash(const QString &user, const QString &passwordHash) const
{
    DerivedKey derived;
    derived.iterations = keyIterations;
    derived.salt = randomBytes(passwordSaltBytes);
    derived.key = deriveKey(passwordStoreHash(user, passwordHash), derived.salt,
                            derived.iterations, passwordKeyBytes);
    return derivedKeyText(derived);
}

// Hashes of the older form, and those derived with fewer iterations than are set now.
bool UserTable::needsNewHash(const QString &storedHash) const
{
    DerivedKey derived;
    return !readDerivedKey(storedHash, &derived) || derived.iterations < keyIterations;
}

bool UserTable::matchesStoredHash(const QString &user, const QString &passwordHash,
                                  const QString &storedHash) const
{
    const QString secret = passwordStoreHash(user, passwordHash);
    DerivedKey derived;
    if (!readDerivedKey(storedHash, &derived))
        return storedHash == secret;
    return equalInConstantTime(deriveKey(secret, derived.salt, derived.iterations,
                                         int(derived.key.size())),
                               derived.key);
}

QByteArray UserTable::loginDigest(const QString &passwordHash) const
{
    return QMessageAuthenticationCode::hash(passwordHash.toUtf8(), loginDigestKey,
                                            QCryptographicHash::Sha256);
}

int UserTable::checkPassword(const QString &user, const QString &passwordHash)
{
    const auto account = accounts.find(user);
    if (account == accounts.end())
        return AccountRefused;
    const QByteArray digest = loginDigest(passwordHash);
    if (account->acceptedLogin == digest)
        return AccountDone;
    if (!matchesStoredHash(user, passwordHash, account->storedHash))
        return AccountRefused;
    if (needsNewHash(account->storedHash)) {
        // Kept even when the save fails: the older form would accept the same password.
        account->storedHash = newStoredHash(user, passwordHash);
        save();
    }
    account->acceptedLogin = digest;
    return AccountDone;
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
    accounts.insert(user, Account{newStoredHash(user, passwordHash), level,
                                  loginDigest(passwordHash)});
    if (!save()) {
        accounts.remove(user);
        return AccountRefused;
    }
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
    const int oldLevel = account.level;
    account.level = newLevel;
    if (!save()) {
        account.level = oldLevel;
        return LevelChangeFailed;
    }
    return LevelChanged;
}

// Reserves a name nobody registered yet (a ban of an address, or of a name before anyone
// takes it); like any level change it is saved before it is acknowledged.
int UserTable::reserveUserName(const QString &target, int newLevel, int requesterLevel)
{
    if (newLevel > 0 || requesterLevel < levelToReserveNames)
        return LevelChangeFailed;
    accounts.insert(target, Account{PageNames::invalidHash, newLevel, QByteArray()});
    if (!save()) {
        accounts.remove(target);
        return LevelChangeFailed;
    }
    return LevelChanged;
}
