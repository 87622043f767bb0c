#include "store/postgresstore.h"

#include "store/localstore.h"
#include "store/logformat.h"
#include "store/pagenames.h"
#include "store/storedfile.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSet>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <unordered_map>
#include <utility>

// The tables mirror a page directory of the file store, whose files three tables keep by
// their sort, each row keyed by the directory's name (the SHA-1 of the article's name) and
// the page of the directory it belongs to (its kind: empty for the article, "talk",
// "meta", "contrib"):
//   tavik_pages      the content of each page, and the server's own files (the user
//                    table among them: it is read and replaced whole, as bytes, by the
//                    user table code, so a row of its own keeps those reads the same)
//   tavik_logs       each page's log, with its head and name line, as the bytes served
//   tavik_revisions  the old revisions, one row each, numbered 0..n per page
// The trash holds pages under the "trash/" names, whose rows sit in these tables as any
// page's do; the recent changes and the contributions are logs. Rows keep the files'
// bytes rather than the fields of their entries so that every read, whatever the history
// (entries a kill cut short, stores of older versions), answers what the file store would.
// Every writer first locks the recent changes' row: writes are one at a time, in the order
// they commit, and no two of them can each wait for a row the other holds.

namespace {

const QString driverName = QStringLiteral("QPSQL");

QAtomicInteger<quint64> storeCount;

// The connections of one thread, closed when it ends, and the statements kept prepared
// on each of them, by their text.
struct ThreadConnections
{
    QSet<QString> names;
    std::unordered_map<QString, std::unordered_map<QString, QSqlQuery>> statements;
    ~ThreadConnections()
    {
        statements.clear();
        for (const QString &name : std::as_const(names))
            QSqlDatabase::removeDatabase(name);
    }
};
thread_local ThreadConnections threadConnections;
QAtomicInteger<quint64> connectionCount;

struct Place
{
    QString folder;
    StoredFile file = StoredFile::fromFileName(QString());
};

Place placeOf(const PageName &name)
{
    return Place{sha1Hex(name.page()), StoredFile::fromFileName(name.fileName())};
}

QString tableOf(StoredFile::Role role)
{
    switch (role) {
    case StoredFile::Log:
        return QStringLiteral("tavik_logs");
    case StoredFile::Revision:
        return QStringLiteral("tavik_revisions");
    default:
        return QStringLiteral("tavik_pages");
    }
}

QString keyOf(const StoredFile &file)
{
    return file.role() == StoredFile::Revision
               ? QStringLiteral("folder = ? AND kind = ? AND revision = ?")
               : QStringLiteral("folder = ? AND kind = ?");
}

// A null text would be bound as NULL, which equals nothing; the article's kind is "".
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A null array would be bound as SQL NULL; an empty page is empty bytes.
QByteArray notNull(const QByteArray &bytes)
{
    return bytes.isNull() ? QByteArray("") : bytes;
}

// The driver prepares a statement on the server, runs it and lets it go again: three
// round trips. One kept prepared on its connection takes one each time it runs. Its
// result is read before the same statement runs again.
QSqlQuery *prepare(QSqlDatabase &database, const QString &text)
{
    std::unordered_map<QString, QSqlQuery> &kept = threadConnections.statements[database.connectionName()];
    const auto found = kept.find(text);
    if (found != kept.end())
        return &found->second;
    QSqlQuery fresh(database);
    fresh.setForwardOnly(true);
    if (!fresh.prepare(text))
        return nullptr;
    return &kept.emplace(text, std::move(fresh)).first->second;
}

void bindKey(QSqlQuery *query, const Place &place)
{
    query->addBindValue(place.folder);
    query->addBindValue(notNull(place.file.kind()));
    if (place.file.role() == StoredFile::Revision)
        query->addBindValue(place.file.revision());
}

bool execText(QSqlDatabase &database, const QString &text)
{
    QSqlQuery query(database);
    return query.exec(text);
}

// The row's bytes; *found false when there is none. False when the database failed.
bool selectBytes(QSqlDatabase &database, const Place &place, QByteArray *content, bool *found,
                 bool forUpdate = false)
{
    *found = false;
    if (!place.file.isValid())
        return true;
    QString text = QStringLiteral("SELECT content FROM %1 WHERE %2")
                       .arg(tableOf(place.file.role()), keyOf(place.file));
    if (forUpdate)
        text += QStringLiteral(" FOR UPDATE");
    QSqlQuery *const queryStatement = prepare(database, text);
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    bindKey(&query, place);
    if (!query.exec())
        return false;
    if (query.next()) {
        *found = true;
        *content = query.value(0).toByteArray();
    }
    return true;
}

// A page's content keeps its hash beside it: hashes are asked far more often than
// contents, and of every page at once.
bool hasHashColumn(const Place &place)
{
    return place.file.role() == StoredFile::Content;
}

bool insertBytes(QSqlDatabase &database, const Place &place, const QByteArray &content)
{
    const bool revision = place.file.role() == StoredFile::Revision;
    const bool hashed = hasHashColumn(place);
    const QString text = QStringLiteral("INSERT INTO %1 (folder, kind, %2content%3) VALUES (?, ?, %4?%5)")
                             .arg(tableOf(place.file.role()),
                                  revision ? QStringLiteral("revision, ") : QString(),
                                  hashed ? QStringLiteral(", hash") : QString(),
                                  revision ? QStringLiteral("?, ") : QString(),
                                  hashed ? QStringLiteral(", ?") : QString());
    QSqlQuery *const queryStatement = prepare(database, text);
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    bindKey(&query, place);
    query.addBindValue(notNull(content));
    if (hashed)
        query.addBindValue(sha1HexOfBytes(content));
    return query.exec();
}

bool updateBytes(QSqlDatabase &database, const Place &place, const QByteArray &content)
{
    const bool hashed = hasHashColumn(place);
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral("UPDATE %1 SET content = ?%2 WHERE %3")
                           .arg(tableOf(place.file.role()), hashed ? QStringLiteral(", hash = ?") : QString(),
                                keyOf(place.file)));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    query.addBindValue(notNull(content));
    if (hashed)
        query.addBindValue(sha1HexOfBytes(content));
    bindKey(&query, place);
    return query.exec() && query.numRowsAffected() == 1;
}

bool upsertBytes(QSqlDatabase &database, const Place &place, const QByteArray &content)
{
    QByteArray old;
    bool found = false;
    if (!selectBytes(database, place, &old, &found, true))
        return false;
    return found ? updateBytes(database, place, content) : insertBytes(database, place, content);
}

qsizetype headSize(const QByteArray &log)
{
    qsizetype position = 0;
    for (int line = 0; line < 3 && position < log.size(); ++line) {
        const qsizetype end = log.indexOf('\n', position);
        position = end < 0 ? log.size() : end + 1;
    }
    return position;
}

// The revision of the last whole entry, or -1.
int lastLoggedRevision(const QByteArray &log)
{
    const QByteArray entries = log.mid(headSize(log));
    const qsizetype end = entries.lastIndexOf('\n');
    if (end < 0)
        return -1;
    const qsizetype start = end > 0 ? entries.lastIndexOf('\n', end - 1) + 1 : 0;
    const QByteArray entry = entries.mid(start, end - start);
    bool isNumber = false;
    const int revision = entry.left(entry.indexOf(' ')).toInt(&isNumber);
    return isNumber && revision >= 0 ? revision : -1;
}

// A torn last line goes; false when there is no whole line to keep, as for a log.
bool cutToWholeLines(QByteArray *bytes)
{
    if (bytes->isEmpty() || bytes->endsWith('\n'))
        return true;
    const qsizetype lastLineFeed = bytes->lastIndexOf('\n');
    if (lastLineFeed < 0)
        return false;
    bytes->truncate(lastLineFeed + 1);
    return true;
}

void appendEntryOnce(QByteArray *log, const QByteArray &entry)
{
    const qsizetype start = log->size() - entry.size();
    if (start >= 1 && log->mid(start - 1) == '\n' + entry)
        return;
    log->append(entry);
}

// The page's log, locked, created when it is missing as the file store creates it.
bool lockLog(QSqlDatabase &database, const PageName &name, QByteArray *log, Place *place)
{
    *place = Place{sha1Hex(name.page()), StoredFile::log(name.kind())};
    bool found = false;
    if (!selectBytes(database, *place, log, &found, true))
        return false;
    if (found)
        return true;
    *log = LogFormat::header() + LogFormat::nameLine(name).toUtf8() + '\n';
    return insertBytes(database, *place, *log);
}

// A log locked for an entry to be added to it. A long log is not read whole, as logs only
// grow: its head and its last bytes tell its last revision and that it ends with a whole line.
struct LockedLog
{
    Place place;
    bool readWhole = true;
    QByteArray whole;                  // the log cut to whole lines, when read whole
    QByteArray tail;                   // else its last bytes: a whole line, and more before it
    qsizetype lastLineStart = -1;      // in tail
};

constexpr int logTailBytes = 4096;

bool lockLogEnd(QSqlDatabase &database, const PageName &name, LockedLog *log)
{
    log->place = Place{sha1Hex(name.page()), StoredFile::log(name.kind())};
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral(
            "SELECT length(content), substring(content from 1 for ?),"
            " substring(content from greatest(1, length(content) - ? + 1))"
            " FROM tavik_logs WHERE folder = ? AND kind = ? FOR UPDATE"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    query.addBindValue(logTailBytes);
    query.addBindValue(logTailBytes);
    bindKey(&query, log->place);
    if (!query.exec())
        return false;
    if (!query.next()) {
        log->whole = LogFormat::header() + LogFormat::nameLine(name).toUtf8() + '\n';
        return insertBytes(database, log->place, log->whole);
    }
    const qint64 length = query.value(0).toLongLong();
    const QByteArray head = query.value(1).toByteArray();
    const QByteArray tail = query.value(2).toByteArray();
    const qsizetype lineFeedBefore = tail.size() < 2 ? -1 : tail.lastIndexOf('\n', tail.size() - 2);
    const qint64 tailStart = length - tail.size();
    if (length > logTailBytes && tail.endsWith('\n') && lineFeedBefore >= 0 && head.count('\n') >= 3
        && tailStart + lineFeedBefore + 1 >= headSize(head)) {
        log->readWhole = false;
        log->tail = tail;
        log->lastLineStart = lineFeedBefore + 1;
        return true;
    }
    bool found = false;
    return selectBytes(database, log->place, &log->whole, &found) && found && cutToWholeLines(&log->whole);
}

int lastLoggedRevision(const LockedLog &log)
{
    if (log.readWhole)
        return lastLoggedRevision(log.whole);
    const QByteArray entry = log.tail.mid(log.lastLineStart, log.tail.size() - 1 - log.lastLineStart);
    bool isNumber = false;
    const int revision = entry.left(entry.indexOf(' ')).toInt(&isNumber);
    return isNumber && revision >= 0 ? revision : -1;
}

// The entry is added unless it is the log's last line already.
bool appendEntry(QSqlDatabase &database, LockedLog *log, const QByteArray &entry)
{
    if (log->readWhole) {
        appendEntryOnce(&log->whole, entry);
        return updateBytes(database, log->place, log->whole);
    }
    if (log->tail.size() > entry.size() && log->tail.endsWith('\n' + entry))
        return true;
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral("UPDATE tavik_logs SET content = content || ? WHERE folder = ? AND kind = ?"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    query.addBindValue(notNull(entry));
    bindKey(&query, log->place);
    return query.exec() && query.numRowsAffected() == 1;
}

bool appendToLog(QSqlDatabase &database, const PageName &name, const QByteArray &entry)
{
    LockedLog log;
    return lockLogEnd(database, name, &log) && appendEntry(database, &log, entry);
}

bool addRecentChange(QSqlDatabase &database, const QByteArray &entry)
{
    QByteArray content;
    Place place;
    return lockLog(database, PageName(PageNames::recentChangesLog), &content, &place)
           && updateBytes(database, place, LogFormat::withRecentChanges(content, {entry}));
}

bool lockWriters(QSqlDatabase &database)
{
    QByteArray log;
    Place place;
    return lockLog(database, PageName(PageNames::recentChangesLog), &log, &place);
}

// The number past the log's last entry and past the old revisions found beyond it.
bool nextRevision(QSqlDatabase &database, const QString &folder, const QString &kind,
                  int lastLogged, int *revision)
{
    *revision = lastLogged + 1;
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral("SELECT revision FROM tavik_revisions WHERE folder = ? AND kind = ?"
                                      " AND revision >= ? ORDER BY revision"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    query.addBindValue(folder);
    query.addBindValue(notNull(kind));
    query.addBindValue(*revision);
    if (!query.exec())
        return false;
    while (query.next() && query.value(0).toInt() == *revision)
        ++*revision;
    return true;
}

// The content becomes the page's newest revision: its old copy, its log entry, its
// content, the user's contributions and the recent changes, all in the caller's transaction.
bool keepRevision(QSqlDatabase &database, const PageName &name, const QByteArray &content,
                  const QString &comment, const QString &user, bool contentInPlace)
{
    LockedLog log;
    int revision = 0;
    if (!lockLogEnd(database, name, &log)
        || !nextRevision(database, log.place.folder, name.kind(), lastLoggedRevision(log), &revision))
        return false;
    const QString time = QString::number(QDateTime::currentSecsSinceEpoch());
    const QString number = QString::number(revision);
    const QString &folder = log.place.folder;
    if (!insertBytes(database, Place{folder, StoredFile::revision(name.kind(), revision)}, content)
        || !appendEntry(database, &log, LogFormat::entryLine({number, time, user, comment})))
        return false;
    if (!contentInPlace
        && !upsertBytes(database, Place{folder, StoredFile::content(name.kind())}, content))
        return false;
    const QByteArray listEntry = LogFormat::entryLine({name.name(), number, time, user, comment});
    return appendToLog(database, PageName(contributionsLogName(user)), listEntry)
           && addRecentChange(database, listEntry);
}

bool readPage(QSqlDatabase &database, const PageName &name, QByteArray *content, bool *found)
{
    return selectBytes(database, placeOf(name), content, found);
}

// The kinds that have rows in the folder.
bool kindsIn(QSqlDatabase &database, const QString &folder, QStringList *kinds)
{
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral("SELECT kind FROM tavik_pages WHERE folder = ?"
                                      " UNION SELECT kind FROM tavik_logs WHERE folder = ?"
                                      " UNION SELECT kind FROM tavik_revisions WHERE folder = ?"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    for (int i = 0; i < 3; ++i)
        query.addBindValue(folder);
    if (!query.exec())
        return false;
    while (query.next())
        *kinds << query.value(0).toString();
    return true;
}

// The page still has the hash its commit was judged against, and keeps it: its row stays
// locked until the transaction ends. A page that is not there yet is locked by the writers'
// lock, which every writer holds first.
bool isStillJudged(QSqlDatabase &database, const PageCommit &commit)
{
    const Place place = placeOf(commit.name);
    if (!hasHashColumn(place))
        return false;
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral("SELECT hash FROM tavik_pages WHERE folder = ? AND kind = ? FOR UPDATE"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    bindKey(&query, place);
    if (!query.exec())
        return false;
    return (query.next() ? query.value(0).toString() : QString()) == commit.judgedHash;
}

// Whether there is no row but, perhaps, the empty recent changes that open() makes.
bool countStoredRows(QSqlDatabase &database, bool *nothing)
{
    QSqlQuery *const queryStatement = prepare(database, QStringLiteral(
            "SELECT (SELECT count(*) FROM tavik_pages) + (SELECT count(*) FROM tavik_revisions)"
            " + (SELECT count(*) FROM tavik_files)"
            " + (SELECT count(*) FROM tavik_logs WHERE NOT (folder = ? AND kind = '' AND content = ?))"));
    if (!queryStatement)
        return false;
    QSqlQuery &query = *queryStatement;
    query.addBindValue(sha1Hex(PageName(PageNames::recentChangesLog).page()));
    query.addBindValue(QByteArray(LogFormat::header() + PageNames::recentChangesName.toUtf8() + '\n'));
    if (!query.exec() || !query.next())
        return false;
    *nothing = query.value(0).toLongLong() == 0;
    return true;
}

const QStringList &pageTables()
{
    static const QStringList tables{QStringLiteral("tavik_pages"), QStringLiteral("tavik_logs"),
                                    QStringLiteral("tavik_revisions")};
    return tables;
}

bool moveRows(QSqlDatabase &database, const QString &fromFolder, const QString *fromKind,
              const QString &toFolder, const QString *toKind)
{
    for (const QString &table : pageTables()) {
        const QString text = fromKind ? QStringLiteral("UPDATE %1 SET folder = ?, kind = ? WHERE folder = ? AND kind = ?")
                                      : QStringLiteral("UPDATE %1 SET folder = ? WHERE folder = ?");
        QSqlQuery *const queryStatement = prepare(database, text.arg(table));
        if (!queryStatement)
            return false;
        QSqlQuery &query = *queryStatement;
        query.addBindValue(toFolder);
        if (fromKind)
            query.addBindValue(notNull(*toKind));
        query.addBindValue(fromFolder);
        if (fromKind)
            query.addBindValue(notNull(*fromKind));
        if (!query.exec())
            return false;
    }
    return true;
}

bool rewriteNameLine(QSqlDatabase &database, const Place &logPlace, const QString &nameLine)
{
    QByteArray content;
    bool found = false;
    if (!selectBytes(database, logPlace, &content, &found, true))
        return false;
    if (!found)
        return true;
    QByteArray header = LogFormat::takeLine(&content);
    header += LogFormat::takeLine(&content);
    LogFormat::takeLine(&content);
    return updateBytes(database, logPlace, header + nameLine.toUtf8() + '\n' + content);
}

} // namespace


namespace {

struct ConnectionSettings
{
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString database;
    bool valid = false;
};

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// "postgresql://user:password@host:port/database?host=/folder", every part but the
// scheme and the database may be left out.
ConnectionSettings settingsOf(const QString &url)
{
    ConnectionSettings settings;
    QString rest = url;
    for (const QString &scheme : {QStringLiteral("postgresql://"), QStringLiteral("postgres://")}) {
        if (rest.startsWith(scheme)) {
            rest = rest.mid(scheme.size());
            settings.valid = true;
            break;
        }
    }
    if (!settings.valid)
        return settings;
    const QString query = rest.section(QLatin1Char('?'), 1);
    rest = rest.section(QLatin1Char('?'), 0, 0);
    const QString authority = rest.section(QLatin1Char('/'), 0, 0);
    settings.database = decoded(rest.section(QLatin1Char('/'), 1));
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString userInfo = at < 0 ? QString() : authority.left(at);
    QString hostPort = authority.mid(at + 1);
    settings.user = decoded(userInfo.section(QLatin1Char(':'), 0, 0));
    if (userInfo.contains(QLatin1Char(':')))
        settings.password = decoded(userInfo.section(QLatin1Char(':'), 1));
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && !hostPort.endsWith(QLatin1Char(']'))) {
        bool isNumber = false;
        settings.port = hostPort.mid(colon + 1).toInt(&isNumber);
        if (!isNumber)
            settings.valid = false;
        hostPort = hostPort.left(colon);
    }
    settings.host = decoded(hostPort);
    const QStringList parameters = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &parameter : parameters) {
        const QString key = parameter.section(QLatin1Char('='), 0, 0);
        const QString value = decoded(parameter.section(QLatin1Char('='), 1));
        if (key == QLatin1String("host"))
            settings.host = value;
        else if (key == QLatin1String("port"))
            settings.port = value.toInt();
        else if (key == QLatin1String("user"))
            settings.user = value;
        else if (key == QLatin1String("password"))
            settings.password = value;
        else if (key == QLatin1String("dbname"))
            settings.database = value;
    }
    if (settings.database.isEmpty())
        settings.valid = false;
    return settings;
}

// The first line of the driver's message: libpq's further lines repeat it or add hints.
QString shortMessage(const QSqlError &error)
{
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

const QStringList &schema()
{
    static const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS tavik_pages (folder text COLLATE \"C\" NOT NULL,"
                       " kind text COLLATE \"C\" NOT NULL, content bytea NOT NULL, hash text NOT NULL,"
                       " PRIMARY KEY (folder, kind))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tavik_logs (folder text COLLATE \"C\" NOT NULL,"
                       " kind text COLLATE \"C\" NOT NULL, content bytea NOT NULL,"
                       " PRIMARY KEY (folder, kind))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tavik_revisions (folder text COLLATE \"C\" NOT NULL,"
                       " kind text COLLATE \"C\" NOT NULL, revision integer NOT NULL CHECK (revision >= 0),"
                       " content bytea NOT NULL, PRIMARY KEY (folder, kind, revision))"),
        // Top-level files of a data folder that belong to no page.
        QStringLiteral("CREATE TABLE IF NOT EXISTS tavik_files (name text COLLATE \"C\" PRIMARY KEY,"
                       " content bytea NOT NULL)")};
    return statements;
}

// Any number that is no lock of another program: the servers creating the tables at once
// take turns.
constexpr qint64 schemaLockKey = 7461766962;

} // namespace

PostgresStore::PostgresStore(const QString &url)
    : url(url), connectionPrefix(QStringLiteral("tavik-postgres-%1-").arg(++storeCount))
{
}

PostgresStore::~PostgresStore()
{
    for (auto it = threadConnections.names.begin(); it != threadConnections.names.end();) {
        if (it->startsWith(connectionPrefix)) {
            threadConnections.statements.erase(*it);
            QSqlDatabase::removeDatabase(*it);
            it = threadConnections.names.erase(it);
        } else {
            ++it;
        }
    }
}

bool PostgresStore::open(QString *error)
{
    const ConnectionSettings settings = settingsOf(url);
    if (!settings.valid) {
        *error = QStringLiteral("not a PostgreSQL URL: %1").arg(shownUrl(url));
        return false;
    }
    QSqlDatabase database = connection();
    if (!database.isOpen()) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(shownUrl(url), shortMessage(database.lastError()));
        return false;
    }
    QString failure;
    const bool created = run([&](QSqlDatabase &db) {
        QSqlQuery lock(db);
        lock.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        lock.addBindValue(schemaLockKey);
        if (!lock.exec()) {
            failure = shortMessage(lock.lastError());
            return Outcome::Failed;
        }
        // The notices of tables found there already say nothing worth printing.
        execText(db, QStringLiteral("SET LOCAL client_min_messages = warning"));
        for (const QString &statement : schema()) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                failure = shortMessage(query.lastError());
                return Outcome::Failed;
            }
        }
        return lockWriters(db) ? Outcome::Done : Outcome::Failed;
    }, true);
    if (!created)
        *error = QStringLiteral("cannot use the database at %1: %2").arg(shownUrl(url), failure);
    return created;
}

QSqlDatabase PostgresStore::connection() const
{
    for (const QString &name : std::as_const(threadConnections.names)) {
        if (name.startsWith(connectionPrefix))
            return QSqlDatabase::database(name, false);
    }
    const QString name = connectionPrefix + QString::number(++connectionCount);
    QSqlDatabase database = QSqlDatabase::addDatabase(driverName, name);
    threadConnections.names.insert(name);
    const ConnectionSettings settings = settingsOf(url);
    database.setHostName(settings.host);
    if (settings.port > 0)
        database.setPort(settings.port);
    database.setUserName(settings.user);
    if (!settings.password.isEmpty())
        database.setPassword(settings.password);
    database.setDatabaseName(settings.database);
    database.setConnectOptions(QStringLiteral("connect_timeout=10"));
    database.open();
    return database;
}

bool PostgresStore::reconnect(QSqlDatabase &database) const
{
    // Statements prepared on the lost connection are gone with it.
    threadConnections.statements.erase(database.connectionName());
    database.close();
    return database.open();
}

// Whether the connection still answers: a statement that failed for another reason
// leaves it usable once its transaction is rolled back.
static bool answers(QSqlDatabase &database)
{
    if (!database.isOpen())
        return false;
    QSqlQuery probe(database);
    return probe.exec(QStringLiteral("SELECT 1"));
}

// A lost connection is reopened once, and the work run again, only while nothing of it
// can have been committed: not once the commit was sent.
bool PostgresStore::run(const Work &work, bool inTransaction) const
{
    QSqlDatabase database = connection();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 && !reconnect(database))
            return false;
        if (!database.isOpen())
            continue;
        if (inTransaction && !database.transaction()) {
            if (answers(database))
                return false;
            continue;
        }
        const Outcome outcome = work(database);
        if (outcome == Outcome::Done)
            return !inTransaction || database.commit();
        if (inTransaction)
            database.rollback();
        if (outcome == Outcome::Refused || answers(database))
            return false;
    }
    return false;
}

bool PostgresStore::exists(const PageName &name) const
{
    const Place place = placeOf(name);
    if (!place.file.isValid())
        return false;
    bool found = false;
    run([&](QSqlDatabase &database) {
        QSqlQuery *const queryStatement = prepare(database, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(tableOf(place.file.role()), keyOf(place.file)));
        if (!queryStatement)
            return Outcome::Failed;
        QSqlQuery &query = *queryStatement;
        bindKey(&query, place);
        if (!query.exec())
            return Outcome::Failed;
        found = query.next();
        return Outcome::Done;
    }, false);
    return found;
}

bool PostgresStore::read(const PageName &name, QByteArray *content) const
{
    bool found = false;
    return run([&](QSqlDatabase &database) {
        return readPage(database, name, content, &found) ? Outcome::Done : Outcome::Failed;
    }, false) && found;
}

QString PostgresStore::hash(const PageName &name) const
{
    const Place place = placeOf(name);
    QByteArray content;
    if (!hasHashColumn(place))
        return read(name, &content) ? sha1HexOfBytes(content) : QString();
    QString hash;
    run([&](QSqlDatabase &database) {
        QSqlQuery *const queryStatement = prepare(database, QStringLiteral("SELECT hash FROM tavik_pages WHERE folder = ? AND kind = ?"));
        if (!queryStatement)
            return Outcome::Failed;
        QSqlQuery &query = *queryStatement;
        bindKey(&query, place);
        if (!query.exec())
            return Outcome::Failed;
        hash = query.next() ? query.value(0).toString() : QString();
        return Outcome::Done;
    }, false);
    return hash;
}

bool PostgresStore::commit(const PageName &name, const QByteArray &content, const QString &comment,
                           const QString &user)
{
    return run([&](QSqlDatabase &database) {
        return lockWriters(database) && keepRevision(database, name, content, comment, user, false)
                   ? Outcome::Done : Outcome::Failed;
    }, true);
}

// One transaction for the whole batch, a savepoint for each commit: a commit refused, or
// one whose rows failed, is taken back alone and the others are kept.
QList<bool> PostgresStore::commitAll(const QList<PageCommit> &commits)
{
    QList<bool> kept;
    const bool committed = run([&](QSqlDatabase &database) {
        kept = QList<bool>(commits.size(), false);
        if (!lockWriters(database))
            return Outcome::Failed;
        for (qsizetype i = 0; i < commits.size(); ++i) {
            if (!execText(database, QStringLiteral("SAVEPOINT tavik_commit")))
                return Outcome::Failed;
            const PageCommit &commit = commits.at(i);
            kept[i] = isStillJudged(database, commit)
                      && keepRevision(database, commit.name, commit.content, commit.comment,
                                      commit.user, false);
            const QString end = kept.at(i) ? QStringLiteral("RELEASE SAVEPOINT tavik_commit")
                                           : QStringLiteral("ROLLBACK TO SAVEPOINT tavik_commit");
            if (!execText(database, end))
                return Outcome::Failed;
        }
        return Outcome::Done;
    }, true);
    if (!committed)
        return QList<bool>(commits.size(), false);
    return kept;
}

bool PostgresStore::replace(const PageName &name, const QByteArray &content)
{
    return run([&](QSqlDatabase &database) {
        const Place place = placeOf(name);
        if (!place.file.isValid())
            return Outcome::Refused;
        QByteArray log;
        Place logPlace;
        return lockLog(database, name, &log, &logPlace) && upsertBytes(database, place, content)
                   ? Outcome::Done : Outcome::Failed;
    }, true);
}

bool PostgresStore::append(const PageName &name, const QByteArray &bytes)
{
    if (!bytes.endsWith('\n'))
        return false;
    return run([&](QSqlDatabase &database) {
        const Place place = placeOf(name);
        QByteArray content;
        bool found = false;
        if (!selectBytes(database, place, &content, &found, true))
            return Outcome::Failed;
        if (!found)
            return Outcome::Refused;
        if (!content.endsWith('\n'))
            content.truncate(content.lastIndexOf('\n') + 1);
        return updateBytes(database, place, content + bytes) ? Outcome::Done : Outcome::Failed;
    }, true);
}

int PostgresStore::revert(const PageName &name, int revision, const QString &comment, const QString &user)
{
    const bool reverted = run([&](QSqlDatabase &database) {
        if (!lockWriters(database))
            return Outcome::Failed;
        QByteArray content;
        bool found = false;
        if (!readPage(database, PageName(oldRevisionName(name.name(), revision)), &content, &found))
            return Outcome::Failed;
        if (!found)
            return Outcome::Refused;
        const QString revised = QStringLiteral("Reverted to revision %1. ").arg(revision) + comment;
        return keepRevision(database, name, content, revised, user, false) ? Outcome::Done
                                                                           : Outcome::Failed;
    }, true);
    return reverted ? StoreDone : StoreFailed;
}

int PostgresStore::rename(const PageName &from, const PageName &to, const QString &comment,
                          const QString &user)
{
    return move(from, to, QStringLiteral("Renamed %1 to %2. ").arg(from.name(), to.name()) + comment, user);
}

// The trash name is chosen in the transaction that moves the page there, so that two
// servers deleting pages of one name at once take two names.
int PostgresStore::remove(const PageName &name, const QString &comment, const QString &user,
                          PageName *trashed)
{
    const QString deleted = QStringLiteral("Deleted %1. ").arg(name.name()) + comment;
    PageName target;
    const bool moved = run([&](QSqlDatabase &database) {
        if (!lockWriters(database))
            return Outcome::Failed;
        if (!freeTrashName(database, name, &target))
            return Outcome::Failed;
        return moveLocked(database, name, target, deleted, user);
    }, true);
    if (moved && trashed)
        *trashed = target;
    return moved ? StoreDone : StoreFailed;
}

int PostgresStore::move(const PageName &from, const PageName &to, const QString &comment,
                        const QString &user)
{
    const bool moved = run([&](QSqlDatabase &database) {
        if (!lockWriters(database))
            return Outcome::Failed;
        return moveLocked(database, from, to, comment, user);
    }, true);
    return moved ? StoreDone : StoreFailed;
}

// The first trash name with room for the page. A folder without rows has room for any
// page, so the search ends; a page that is not there gets that name, and its move is refused.
bool PostgresStore::freeTrashName(QSqlDatabase &database, const PageName &name, PageName *target)
{
    QStringList present;
    if (!kindsIn(database, sha1Hex(name.page()), &present))
        return false;
    for (int copy = 1;; ++copy) {
        *target = PageName(trashName(name.name(), copy));
        QStringList taken;
        if (!kindsIn(database, sha1Hex(target->page()), &taken))
            return false;
        if (taken.isEmpty() || hasRoomFor(name, present, taken))
            return true;
    }
}

// Whether a folder holding the kinds taken has room for the page `from`, whose folder holds
// the kinds present: an article moves with every companion it has, a companion alone.
bool PostgresStore::hasRoomFor(const PageName &from, const QStringList &present, const QStringList &taken)
{
    if (!from.kind().isEmpty())
        return !taken.contains(from.kind());
    for (const QString &kind : present) {
        if (taken.contains(kind))
            return false;
    }
    return true;
}

// The rows of the page `from` (an article with its companions, or one companion alone)
// take the name `to` unless a page is in the way there; the moved log takes the name line
// of its new place, and the moved page gets the revision that records the move.
PostgresStore::Outcome PostgresStore::moveLocked(QSqlDatabase &database, const PageName &from,
                                                 const PageName &to, const QString &comment,
                                                 const QString &user)
{
    // A log or a revision never moves alone, and an article cannot become a companion.
    if (from.companion() != from.kind() || to.companion() != to.kind()
        || (from.kind().isEmpty() && !to.kind().isEmpty()))
        return Outcome::Refused;
    const QString fromFolder = sha1Hex(from.page());
    const QString toFolder = sha1Hex(to.page());
    QStringList present;
    QStringList taken;
    if (!kindsIn(database, fromFolder, &present) || !kindsIn(database, toFolder, &taken))
        return Outcome::Failed;
    const bool fromThere = from.kind().isEmpty() ? !present.isEmpty() : present.contains(from.kind());
    const QString toKind = to.kind();
    const bool inTheWay = from.kind().isEmpty() ? !hasRoomFor(from, present, taken) : taken.contains(toKind);
    if (!fromThere || inTheWay)
        return Outcome::Refused;
    const bool rowsMoved = from.kind().isEmpty()
                               ? moveRows(database, fromFolder, nullptr, toFolder, nullptr)
                               : moveRows(database, fromFolder, &from.kind(), toFolder, &toKind);
    if (!rowsMoved)
        return Outcome::Failed;
    if (to.kind().isEmpty() || to.kind() != from.kind()) {
        const QString nameLine = to.kind().isEmpty() ? to.name() : to.kind();
        if (!rewriteNameLine(database, Place{toFolder, StoredFile::log(to.kind())}, nameLine))
            return Outcome::Failed;
    }
    QByteArray content;
    bool found = false;
    if (!readPage(database, to, &content, &found))
        return Outcome::Failed;
    if (found && !keepRevision(database, to, content, comment, user, true))
        return Outcome::Failed;
    return Outcome::Done;
}

// By the page directories' names, the order of the file store; a page is listed under
// the name its log gives, where that name's content is.
QStringList PostgresStore::pageNames() const
{
    QStringList names;
    run([&](QSqlDatabase &database) {
        names.clear();
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral(
                "SELECT l.folder, substring(l.content from 1 for 4096) FROM tavik_logs l"
                " WHERE l.kind = '' AND EXISTS (SELECT 1 FROM tavik_pages p"
                " WHERE p.folder = l.folder AND p.kind = '') ORDER BY l.folder")))
            return Outcome::Failed;
        while (query.next()) {
            QByteArray head = query.value(1).toByteArray();
            bool whole = true;
            if (head.count('\n') < 3 && head.size() == 4096
                && !selectBytes(database, Place{query.value(0).toString(), StoredFile::log(QString())}, &head, &whole))
                return Outcome::Failed;
            LogFormat::takeLine(&head);
            LogFormat::takeLine(&head);
            QByteArray nameLine = LogFormat::takeLine(&head);
            if (nameLine.endsWith('\n'))
                nameLine.chop(1);
            const PageName name(QString::fromUtf8(nameLine));
            if (!nameLine.isEmpty() && name.fileName() == QLatin1String("main")
                && sha1Hex(name.page()) == query.value(0).toString())
                names << QString::fromUtf8(nameLine);
        }
        return Outcome::Done;
    }, false);
    return names;
}

bool PostgresStore::holdsNothing(bool *nothing, QString *error) const
{
    const bool asked = run([&](QSqlDatabase &database) {
        return countStoredRows(database, nothing) ? Outcome::Done : Outcome::Failed;
    }, false);
    if (!asked)
        *error = QStringLiteral("cannot read the database at %1").arg(shownUrl(url));
    return asked;
}

bool PostgresStore::readFiles(QList<File> *files, QString *error) const
{
    const bool read = run([&](QSqlDatabase &database) {
        files->clear();
        for (const QString &table : pageTables()) {
            QSqlQuery query(database);
            query.setForwardOnly(true);
            const bool revisions = table == QLatin1String("tavik_revisions");
            if (!query.exec(QStringLiteral("SELECT folder, kind, content%1 FROM %2")
                                .arg(revisions ? QStringLiteral(", revision") : QString(), table)))
                return Outcome::Failed;
            while (query.next()) {
                const QString kind = query.value(1).toString();
                const StoredFile file = revisions ? StoredFile::revision(kind, query.value(3).toInt())
                                        : table == QLatin1String("tavik_logs") ? StoredFile::log(kind)
                                                                               : StoredFile::content(kind);
                files->append(File{query.value(0).toString(), file.fileName(), query.value(2).toByteArray()});
            }
        }
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT name, content FROM tavik_files")))
            return Outcome::Failed;
        while (query.next()) {
            const QString path = query.value(0).toString();
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            files->append(File{slash < 0 ? QString() : path.left(slash), path.mid(slash + 1),
                               query.value(1).toByteArray()});
        }
        return Outcome::Done;
    }, true);
    if (!read)
        *error = QStringLiteral("cannot read the database at %1").arg(shownUrl(url));
    return read;
}

// A file the tables do not know by its name (not in a page directory, or no page's
// content, log or revision) is kept under its path as it is.
bool PostgresStore::writeFiles(const QList<File> &files, QString *error)
{
    bool nothing = true;
    const bool written = run([&](QSqlDatabase &database) {
        if (!lockWriters(database) || !countStoredRows(database, &nothing))
            return Outcome::Failed;
        if (!nothing)
            return Outcome::Refused;
        if (!execText(database, QStringLiteral("DELETE FROM tavik_logs")))
            return Outcome::Failed;
        for (const File &file : files) {
            const StoredFile stored = StoredFile::fromFileName(file.fileName);
            if (!file.folder.isEmpty() && !file.folder.contains(QLatin1Char('/')) && stored.isValid()) {
                if (!insertBytes(database, Place{file.folder, stored}, file.content))
                    return Outcome::Failed;
                continue;
            }
            QSqlQuery *const queryStatement = prepare(database, QStringLiteral("INSERT INTO tavik_files (name, content) VALUES (?, ?)"));
            if (!queryStatement)
                return Outcome::Failed;
            QSqlQuery &query = *queryStatement;
            query.addBindValue(file.folder.isEmpty() ? file.fileName : file.folder + QLatin1Char('/') + file.fileName);
            query.addBindValue(notNull(file.content));
            if (!query.exec())
                return Outcome::Failed;
        }
        return Outcome::Done;
    }, true);
    if (!nothing)
        *error = QStringLiteral("the database at %1 holds pages already").arg(shownUrl(url));
    else if (!written)
        *error = QStringLiteral("cannot write the database at %1").arg(shownUrl(url));
    return written;
}

QString PostgresStore::shownUrl(const QString &url)
{
    QString shown = url;
    const qsizetype schemeEnd = shown.indexOf(QLatin1String("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    const qsizetype authorityEnd = shown.indexOf(QRegularExpression(QStringLiteral("[/?]")), authorityStart);
    const qsizetype at = shown.lastIndexOf(QLatin1Char('@'), authorityEnd < 0 ? -1 : authorityEnd);
    if (at > authorityStart) {
        const qsizetype colon = shown.indexOf(QLatin1Char(':'), authorityStart);
        if (colon >= 0 && colon < at)
            shown.remove(colon, at - colon);
    }
    shown.replace(QRegularExpression(QStringLiteral("([?&])password=[^&]*&?")), QStringLiteral("\\1"));
    if (shown.endsWith(QLatin1Char('&')) || shown.endsWith(QLatin1Char('?')))
        shown.chop(1);
    return shown;
}
