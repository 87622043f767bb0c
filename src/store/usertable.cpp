#include "store/usertable.h"
#include "store/localstore.h"
#include "store/pagestore.h"
#include "store/pagenames.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QMutexLocker>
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

// The older stored form, from the server's salt and prefix.
QString storeHashOf(const QString &user, const QString &passwordHash, const QString &salt,
                    const QString &prefix)
{
    const QString inner = sha1Hex(passwordHash + user + salt);
    return sha1Hex(prefix + passwordHash + inner);
}

QString newStoredHash(const QString &secret, int iterations)
{
    DerivedKey derived;
    derived.iterations = iterations;
    derived.salt = randomBytes(passwordSaltBytes);
    derived.key = deriveKey(secret, derived.salt, derived.iterations, passwordKeyBytes);
    return derivedKeyText(derived);
}

// Hashes of the older form, and those derived with fewer iterations than are set now.
bool needsNewHash(const QString &storedHash, int iterations)
{
    DerivedKey derived;
    return !readDerivedKey(storedHash, &derived) || derived.iterations < iterations;
}

bool matchesStoredHash(const QString &secret, const QString &storedHash)
{
    DerivedKey derived;
    if (!readDerivedKey(storedHash, &derived))
        return storedHash == secret;
    return equalInConstantTime(deriveKey(secret, derived.salt, derived.iterations,
                                         int(derived.key.size())),
                               derived.key);
}

QString accountLine(const QString &name, const QString &storedHash, int level)
{
    return name + QLatin1Char(' ') + storedHash + QLatin1Char(' ') + QString::number(level)
           + QLatin1Char('\n');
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
    const QMutexLocker lock(&tableMutex);
    salt = newSalt;
    prefix = newPrefix;
    forgetAcceptedLogins();
}

void UserTable::setPasswordIterations(int iterations)
{
    const QMutexLocker lock(&tableMutex);
    keyIterations = isIterationCount(iterations) ? iterations : passwordKeyIterations;
}

int UserTable::passwordIterations() const
{
    const QMutexLocker lock(&tableMutex);
    return keyIterations;
}

UserTable::PasswordSettings UserTable::passwordSettings() const
{
    const QMutexLocker lock(&tableMutex);
    return PasswordSettings{salt, prefix, keyIterations};
}

void UserTable::forgetAcceptedLogins()
{
    for (Account &account : accounts)
        account.acceptedLogin.clear();
}

void UserTable::loadTable()
{
    const QMutexLocker fileLock(&fileMutex);
    Accounts table;
    int lines = 0;
    QByteArray content;
    bool takesAppends = false;
    QString fileHash;
    if (pages.read(PageName(userFilePage), &content)) {
        fileHash = sha1HexOfBytes(content);
        QTextStream stream(&content, QIODevice::ReadOnly);
        stream.setEncoding(QStringConverter::Utf8);
        takesAppends = hasValidUserFileStart(stream) && readAccounts(stream, &table, &lines)
                       && content.endsWith('\n');
    }
    const QMutexLocker lock(&tableMutex);
    keepAcceptedLogins(&table);
    accounts = table;
    fileAccountLines = lines;
    fileTakesAppends = takesAppends;
    loadedFileHash = fileHash;
}

// A login accepted before is still good for an account whose stored hash is the same,
// and read again it costs no slow derivation. Callers hold tableMutex.
void UserTable::keepAcceptedLogins(Accounts *table) const
{
    for (auto account = table->begin(); account != table->end(); ++account) {
        const auto known = accounts.constFind(account.key());
        if (known != accounts.cend() && known->storedHash == account->storedHash)
            account->acceptedLogin = known->acceptedLogin;
    }
}

void UserTable::setStoreShared(bool shared)
{
    const QMutexLocker lock(&tableMutex);
    storeShared = shared;
}

void UserTable::catchUp()
{
    QString known;
    {
        const QMutexLocker lock(&tableMutex);
        if (!storeShared)
            return;
        known = loadedFileHash;
    }
    if (pages.hash(PageName(userFilePage)) != known)
        loadTable();
}

// Reads accounts until the end of the text or up to the first malformed field, and tells
// whether it read to the end. An account named again replaces the one read before; lines
// counts the accounts read, repeated ones too.
bool UserTable::readAccounts(QTextStream &stream, Accounts *table, int *lines)
{
    while (!stream.atEnd()) {
        QString name, storedHash, levelText;
        stream >> name >> storedHash >> levelText;
        if (name.isEmpty())
            continue;
        bool isNumber = false;
        const int level = levelText.toInt(&isNumber);
        if (!isNumber)
            return false;
        table->insert(name, Account{storedHash, level, QByteArray()});
        ++*lines;
    }
    return true;
}

QByteArray UserTable::fileContent(const Accounts &table)
{
    QString text = userFileHeader + QLatin1Char('\n') + userFileVersion + QLatin1Char('\n');
    for (auto account = table.cbegin(); account != table.cend(); ++account)
        text += accountLine(account.key(), account->storedHash, account->level);
    return text.toUtf8();
}

bool UserTable::save()
{
    const QMutexLocker fileLock(&fileMutex);
    Accounts table;
    {
        const QMutexLocker lock(&tableMutex);
        table = accounts;
    }
    return writeWholeFile(table);
}

bool UserTable::writeWholeFile(const Accounts &table)
{
    if (!pages.replace(PageName(userFilePage), fileContent(table)))
        return false;
    const QMutexLocker lock(&tableMutex);
    fileAccountLines = int(table.size());
    fileTakesAppends = true;
    return true;
}

bool UserTable::appendAccount(const QString &name, const Account &account)
{
    const QByteArray line = accountLine(name, account.storedHash, account.level).toUtf8();
    if (!pages.append(PageName(userFilePage), line))
        return false;
    const QMutexLocker lock(&tableMutex);
    ++fileAccountLines;
    return true;
}

// Puts the changed account in the user file before the table takes it: one line appended,
// or the whole table with the change when the file takes no appends.
bool UserTable::storeAccount(const QString &name, const Account &account)
{
    bool takesAppends = false;
    Accounts table;
    {
        const QMutexLocker lock(&tableMutex);
        takesAppends = fileTakesAppends;
        if (!takesAppends)
            table = accounts;
    }
    if (takesAppends)
        return appendAccount(name, account);
    table.insert(name, account);
    return writeWholeFile(table);
}

// A file of many more lines than accounts is written anew; should that fail, the longer
// file still reads the same.
void UserTable::compactIfLong()
{
    Accounts table;
    {
        const QMutexLocker lock(&tableMutex);
        if (fileAccountLines <= 2 * int(accounts.size()) + 1000)
            return;
        table = accounts;
    }
    writeWholeFile(table);
}

int UserTable::levelOf(const QString &user) const
{
    const auto account = accounts.constFind(user);
    return account == accounts.cend() ? 0 : account->level;
}

int UserTable::userLevel(const QString &user) const
{
    const QMutexLocker lock(&tableMutex);
    return levelOf(user);
}

int UserTable::userCount() const
{
    const QMutexLocker lock(&tableMutex);
    return int(accounts.size());
}

bool UserTable::findAccount(const QString &user, Account *account) const
{
    const QMutexLocker lock(&tableMutex);
    const auto found = accounts.constFind(user);
    if (found == accounts.cend())
        return false;
    *account = *found;
    return true;
}

QString UserTable::passwordStoreHash(const QString &user, const QString &passwordHash) const
{
    const PasswordSettings settings = passwordSettings();
    return storeHashOf(user, passwordHash, settings.salt, settings.prefix);
}

QByteArray UserTable::loginDigest(const QString &passwordHash) const
{
    return QMessageAuthenticationCode::hash(passwordHash.toUtf8(), loginDigestKey,
                                            QCryptographicHash::Sha256);
}

// The stored hash is read under the lock and checked without it; what the check found is
// taken only if the account and the settings are still those it was checked against.
int UserTable::checkPassword(const QString &user, const QString &passwordHash)
{
    const QByteArray digest = loginDigest(passwordHash);
    Account account;
    PasswordSettings settings;
    {
        const QMutexLocker lock(&tableMutex);
        const auto found = accounts.constFind(user);
        if (found == accounts.cend())
            return AccountRefused;
        if (found->acceptedLogin == digest)
            return AccountDone;
        account = *found;
        settings = PasswordSettings{salt, prefix, keyIterations};
    }
    const QString secret = storeHashOf(user, passwordHash, settings.salt, settings.prefix);
    if (!matchesStoredHash(secret, account.storedHash))
        return AccountRefused;
    if (needsNewHash(account.storedHash, settings.iterations))
        storeNewHash(user, account.storedHash, newStoredHash(secret, settings.iterations), digest);
    else
        rememberLogin(user, account.storedHash, settings, digest);
    return AccountDone;
}

void UserTable::rememberLogin(const QString &user, const QString &checkedHash,
                              const PasswordSettings &checkedWith, const QByteArray &digest)
{
    const QMutexLocker lock(&tableMutex);
    const auto account = accounts.find(user);
    if (account != accounts.end() && account->storedHash == checkedHash
        && salt == checkedWith.salt && prefix == checkedWith.prefix)
        account->acceptedLogin = digest;
}

void UserTable::storeNewHash(const QString &user, const QString &checkedHash,
                             const QString &newHash, const QByteArray &digest)
{
    const QMutexLocker fileLock(&fileMutex);
    Account account;
    if (!findAccount(user, &account) || account.storedHash != checkedHash)
        return;
    account.storedHash = newHash;
    account.acceptedLogin = digest;
    // Kept even when the file takes no change: the older form would accept the same password.
    storeAccount(user, account);
    {
        const QMutexLocker lock(&tableMutex);
        accounts.insert(user, account);
    }
    compactIfLong();
}

// The key is derived before any lock is taken; the name is checked again once the file
// lock is held, and only then does the first account become the administrator.
int UserTable::createUserAccount(const QString &user, const QString &passwordHash)
{
    if (user.isEmpty() || canonicalUserName(user) != user)
        return AccountRefused;
    Account account;
    if (findAccount(user, &account))
        return AccountExists;
    if (QString(passwordHash).remove(QLatin1Char(' ')).size() < minimumPasswordHashLength)
        return AccountRefused;
    const PasswordSettings settings = passwordSettings();
    // Stored from the hash as sent, so that logging in with the same hash matches.
    account.storedHash = newStoredHash(
        storeHashOf(user, passwordHash, settings.salt, settings.prefix), settings.iterations);
    account.acceptedLogin = loginDigest(passwordHash);

    const QMutexLocker fileLock(&fileMutex);
    {
        const QMutexLocker lock(&tableMutex);
        if (accounts.contains(user))
            return AccountExists;
        account.level = accounts.isEmpty() ? firstAccountLevel : newAccountLevel;
    }
    if (!storeAccount(user, account))
        return AccountRefused;
    {
        const QMutexLocker lock(&tableMutex);
        accounts.insert(user, account);
    }
    compactIfLong();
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
    // The levels the decision rests on cannot change before it is stored.
    const QMutexLocker fileLock(&fileMutex);
    const int requesterLevel = userLevel(requester);
    if (newLevel >= requesterLevel)
        return LevelChangeFailed;
    Account account;
    if (findAccount(target, &account))
        return changeExistingLevel(target, account, newLevel, requesterLevel);
    return reserveUserName(target, newLevel, requesterLevel);
}

int UserTable::changeExistingLevel(const QString &target, const Account &account, int newLevel,
                                   int requesterLevel)
{
    if (requesterLevel <= account.level)
        return LevelChangeFailed;
    const bool banningOrUnbanning = newLevel <= 0 || account.level <= 0;
    if (banningOrUnbanning && requesterLevel < levelToManageOthers)
        return LevelChangeFailed;
    Account changed = account;
    changed.level = newLevel;
    if (!storeAccount(target, changed))
        return LevelChangeFailed;
    {
        const QMutexLocker lock(&tableMutex);
        accounts[target].level = newLevel;
    }
    compactIfLong();
    return LevelChanged;
}

// Reserves a name nobody registered yet (a ban of an address, or of a name before anyone
// takes it); like any level change it is stored before it is acknowledged.
int UserTable::reserveUserName(const QString &target, int newLevel, int requesterLevel)
{
    if (newLevel > 0 || requesterLevel < levelToReserveNames)
        return LevelChangeFailed;
    const Account reserved{PageNames::invalidHash, newLevel, QByteArray()};
    if (!storeAccount(target, reserved))
        return LevelChangeFailed;
    {
        const QMutexLocker lock(&tableMutex);
        accounts.insert(target, reserved);
    }
    compactIfLong();
    return LevelChanged;
}
