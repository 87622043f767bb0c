/*
 * Keeps a full-text index of the pages in an SQLite file and searches it. The entries table maps a
 * name to an id, the FTS5 table pages holds the text under the same id as rowid, and state holds
 * the schema version and the generation, a mark of the recent changes file. open() comes first;
 * rebuild() or update() then writes pages and generation in one transaction, and isCurrent()
 * compares that generation with the file's. Each thread has its own connection, with
 * connectionsMutex guarding the names and prepared statements and generationMutex the remembered
 * generation.
 */
#include "search/searchindex.h"

#include "search/searchdocument.h"
#include "search/searchterms.h"
#include "store/pagestore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

// 2: bodies hold a page's plain text, not its markup; an index of 1 is made anew.
constexpr int schemaVersion = 2;
// A search reads this many more hits than it shows, for those the asker may not read.
constexpr int hitsReadPerShown = 4;
constexpr int snippetWords = 16;
const QString generationKey = QStringLiteral("storeGeneration");
const QString versionKey = QStringLiteral("schemaVersion");

bool run(QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    return query.exec(statement);
}

QByteArray lastLine(QFile &file)
{
    constexpr qint64 tail = 4096;
    const qint64 size = file.size();
    file.seek(qMax<qint64>(0, size - tail));
    QByteArray bytes = file.read(tail);
    // Without this a file ending in a newline would give an empty line. With no other newline in
    // the bytes, lastIndexOf() gives -1 and all of them are returned.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes.mid(bytes.lastIndexOf('\n') + 1);
}

} // namespace

// The writing statements of one connection, prepared once for all its transactions.
struct SearchIndex::Statements
{
    explicit Statements(QSqlDatabase &database)
        : find(database), removePage(database), removeName(database), addName(database), addPage(database),
          removeAllEntries(database), removeAllPages(database), recordGeneration(database)
    {
        // The chain stops at the first statement that fails, leaving prepared false; rebuild() and
        // update() then run none of them and roll back.
        prepared = find.prepare(QStringLiteral("SELECT id FROM entries WHERE name = ?"))
                   && removePage.prepare(QStringLiteral("DELETE FROM pages WHERE rowid = ?"))
                   && removeName.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"))
                   && addName.prepare(QStringLiteral("INSERT INTO entries(name) VALUES(?)"))
                   && addPage.prepare(QStringLiteral("INSERT INTO pages(rowid, name, namespace, language, "
                                                     "body) VALUES(?, ?, ?, ?, ?)"))
                   && removeAllEntries.prepare(QStringLiteral("DELETE FROM entries"))
                   && removeAllPages.prepare(QStringLiteral("DELETE FROM pages"))
                   && recordGeneration.prepare(QStringLiteral("INSERT OR REPLACE INTO state(key, value) "
                                                              "VALUES(?, ?)"));
    }

    QSqlQuery find;
    QSqlQuery removePage;
    QSqlQuery removeName;
    QSqlQuery addName;
    QSqlQuery addPage;
    QSqlQuery removeAllEntries;
    QSqlQuery removeAllPages;
    QSqlQuery recordGeneration;
    bool prepared = false;
};

SearchIndex::SearchIndex(const QString &filePath, const QString &recentChangesPath)
    : path(filePath), recentChanges(recentChangesPath)
{
}

SearchIndex::~SearchIndex()
{
    closeConnections();
}

// A connection goes only once no statement of it is left.
void SearchIndex::closeConnections()
{
    // Takes down the connections of all threads, so none may be using the index meanwhile.
    const QMutexLocker lock(&connectionsMutex);
    preparedStatements.clear();
    for (const QString &name : std::as_const(connectionNames))
        QSqlDatabase::removeDatabase(name);
    connectionNames.clear();
    ++opening;
    // open() may delete the file next, and a generation remembered from it would pass for that of
    // the new one.
    rememberGeneration(QByteArray());
}

// This thread's own connection, opened on first use.
QSqlDatabase SearchIndex::connection()
{
    QString name;
    {
        const QMutexLocker lock(&connectionsMutex);
        // Connection names are shared by the process and Qt ties a connection to the thread that
        // made it, hence the object, the opening and the thread in the name.
        name = QStringLiteral("tavikSearch/%1/%2/%3")
                   .arg(quintptr(this))
                   .arg(opening)
                   .arg(quintptr(QThread::currentThreadId()));
        if (connectionNames.contains(name))
            return QSqlDatabase::database(name, false);
        connectionNames.insert(name);
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (database.open()) {
        // Readers go on while the writer writes; a power cut may lose the last updates,
        // which the generation check then finds, but never damages the file.
        run(database, QStringLiteral("PRAGMA journal_mode=WAL"));
        run(database, QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return database;
}

// Preparing costs more than running them for a few pages, and the indexer runs a
// transaction for every batch of commits.
std::shared_ptr<SearchIndex::Statements> SearchIndex::statementsFor(QSqlDatabase &database)
{
    const QString name = database.connectionName();
    {
        const QMutexLocker lock(&connectionsMutex);
        const auto found = preparedStatements.constFind(name);
        if (found != preparedStatements.cend())
            return *found;
    }
    auto statements = std::make_shared<Statements>(database);
    // A set that failed to prepare is not kept, so the next call tries again. If
    // closeConnections() ran in between, the name is no longer listed, and caching would keep
    // statements of a removed connection.
    if (statements->prepared) {
        const QMutexLocker lock(&connectionsMutex);
        if (connectionNames.contains(name))
            preparedStatements.insert(name, statements);
    }
    return statements;
}

bool SearchIndex::open()
{
    QSqlDatabase database = connection();
    if (database.isOpen() && createTables(database))
        return true;
    // The index can be made anew from the pages, so a file that fails is deleted and opening is
    // tried once more. Connections go first, as they hold the file open. The new file has no
    // generation, so isCurrent() is false until rebuild() or update() records one.
    closeConnections();
    removeFiles();
    database = connection();
    return database.isOpen() && createTables(database);
}

void SearchIndex::removeFiles()
{
    // The -wal and -shm files belong to the old database and must not be left beside a new one.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// A file of another schema, or none that SQLite can read, fails here.
bool SearchIndex::createTables(QSqlDatabase &database)
{
    // FTS5 offers no unique column and would scan for a name, so entries finds the rowid.
    // UNINDEXED columns come back with a hit but are not matched.
    const bool created =
        run(database, QStringLiteral("CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value BLOB)"))
        && run(database, QStringLiteral("CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, "
                                        "name TEXT UNIQUE NOT NULL)"))
        && run(database, QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS pages USING fts5(name, "
                                        "namespace UNINDEXED, language UNINDEXED, body)"));
    if (!created)
        return false;
    QSqlQuery version(database);
    version.prepare(QStringLiteral("SELECT value FROM state WHERE key = ?"));
    version.addBindValue(versionKey);
    if (!version.exec())
        return false;
    // A recorded 1 against 2 returns false, and open() starts a new file. No row at all means a
    // new state table, stamped below.
    if (version.next())
        return version.value(0).toInt() == schemaVersion;
    QSqlQuery store(database);
    store.prepare(QStringLiteral("INSERT INTO state(key, value) VALUES(?, ?)"));
    store.addBindValue(versionKey);
    store.addBindValue(schemaVersion);
    return store.exec();
}

bool SearchIndex::isCurrent()
{
    const QByteArray recorded = recordedGeneration();
    // An empty value means that no generation was committed or the query failed; both count as out
    // of date.
    return !recorded.isEmpty() && recorded == generationOf(recentChanges);
}

QByteArray SearchIndex::recordedGeneration()
{
    {
        // Let go before connection() takes connectionsMutex: closeConnections() takes that one
        // first and this one inside it, so holding both in the other order could deadlock.
        const QMutexLocker lock(&generationMutex);
        if (!knownGeneration.isEmpty())
            return knownGeneration;
    }
    QSqlDatabase database = connection();
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT value FROM state WHERE key = ?"));
    query.addBindValue(generationKey);
    const QByteArray recorded = query.exec() && query.next() ? query.value(0).toByteArray() : QByteArray();
    rememberGeneration(recorded);
    return recorded;
}

void SearchIndex::rememberGeneration(const QByteArray &generation)
{
    const QMutexLocker lock(&generationMutex);
    knownGeneration = generation;
}

bool SearchIndex::recordGeneration(Statements &statements, const QByteArray &generation)
{
    statements.recordGeneration.bindValue(0, generationKey);
    statements.recordGeneration.bindValue(1, generation);
    return statements.recordGeneration.exec();
}

// One transaction holds the clearing and the refilling, so searches see the old index until the
// commit and keep it after a failure.
bool SearchIndex::rebuild(const PageStore &pages, const std::function<void(qsizetype)> &starting)
{
    const QStringList names = pages.pageNames();
    if (starting)
        starting(names.size());
    QSqlDatabase database = connection();
    if (!database.transaction())
        return false;
    const std::shared_ptr<Statements> statements = statementsFor(database);
    bool indexed = statements->prepared && statements->removeAllEntries.exec()
                   && statements->removeAllPages.exec();
    for (const QString &name : names) {
        for (const QString &entry : SearchDocument::entriesOf(PageName(name)))
            indexed = indexed && indexPage(*statements, pages, entry);
    }
    const QByteArray generation = generationOf(recentChanges);
    indexed = indexed && recordGeneration(*statements, generation);
    if (indexed && database.commit()) {
        rememberGeneration(generation);
        return true;
    }
    // Also reached when commit() failed, which can leave the transaction open.
    database.rollback();
    return false;
}

// The generation is the caller's, not read here: if the recent changes file has grown past it,
// isCurrent() stays false.
bool SearchIndex::update(const PageStore &pages, const QStringList &changedNames, const QByteArray &generation)
{
    QSqlDatabase database = connection();
    if (!database.transaction())
        return false;
    const std::shared_ptr<Statements> statements = statementsFor(database);
    bool indexed = statements->prepared;
    QSet<QString> done;
    for (const QString &changed : changedNames) {
        const QString name = PageName(changed).name();
        if (done.contains(name))
            continue;
        done.insert(name);
        // Removal comes first because entries.name is UNIQUE and a second insert would fail. A
        // deleted page is just removed, since indexPage() passes over what it cannot read.
        indexed = indexed && removeEntry(*statements, name) && indexPage(*statements, pages, name);
    }
    indexed = indexed && recordGeneration(*statements, generation);
    if (indexed && database.commit()) {
        rememberGeneration(generation);
        return true;
    }
    database.rollback();
    return false;
}

bool SearchIndex::removeEntry(Statements &statements, const QString &name)
{
    statements.find.bindValue(0, name);
    if (!statements.find.exec())
        return false;
    if (!statements.find.next())
        return true;
    const qlonglong id = statements.find.value(0).toLongLong();
    // Ends the SELECT, which would otherwise stay open on its row through the deletions; the id
    // has to be read before.
    statements.find.finish();
    statements.removePage.bindValue(0, id);
    statements.removeName.bindValue(0, id);
    return statements.removePage.exec() && statements.removeName.exec();
}

// A page that is not there, or not searched, is left out without failing.
bool SearchIndex::indexPage(Statements &statements, const PageStore &pages, const QString &name)
{
    const PageName pageName(name);
    QByteArray content;
    if (!SearchDocument::isIndexed(pageName) || !pages.read(pageName, &content))
        return true;
    const SearchDocument document = SearchDocument::of(pageName, content);
    statements.addName.bindValue(0, document.name);
    if (!statements.addName.exec())
        return false;
    // entries.id is generated by the insert above and becomes the rowid here, the link
    // removeEntry() relies on.
    statements.addPage.bindValue(0, statements.addName.lastInsertId());
    statements.addPage.bindValue(1, document.name);
    statements.addPage.bindValue(2, document.nameSpace);
    statements.addPage.bindValue(3, document.language);
    statements.addPage.bindValue(4, document.body);
    return statements.addPage.exec();
}

QList<SearchIndex::Hit> SearchIndex::search(const QString &typedTerms,
                                            const std::function<bool(const QString &)> &mayShow,
                                            int limit)
{
    QList<Hit> hits;
    const SearchTerms terms(typedTerms);
    if (terms.isEmpty())
        return hits;
    QSqlDatabase database = connection();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Column 3 is body, counted from 0. bm25() gives better matches lower numbers, so the
    // ascending order puts the best first.
    query.prepare(QStringLiteral("SELECT name, namespace, language, snippet(pages, 3, ?, ?, ?, ?) "
                                 "FROM pages WHERE pages MATCH ? ORDER BY bm25(pages) LIMIT ?"));
    query.addBindValue(markBegin);
    query.addBindValue(markEnd);
    query.addBindValue(QStringLiteral("..."));
    query.addBindValue(snippetWords);
    query.addBindValue(terms.matchExpression());
    // For a limit of 10 at most 40 rows are read; if mayShow refuses 35 of them, 5 hits come back.
    query.addBindValue(limit * hitsReadPerShown);
    if (!query.exec())
        return hits;
    while (hits.size() < limit && query.next()) {
        const QString name = query.value(0).toString();
        if (mayShow && !mayShow(name))
            continue;
        hits.append(Hit{name, query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString()});
    }
    return hits;
}

qsizetype SearchIndex::entryCount()
{
    QSqlDatabase database = connection();
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT count(*) FROM entries")) && query.next()
               ? query.value(0).toLongLong()
               : 0;
}

// A file of 10 bytes whose last line is defgh gives "10 defgh". The size shows added lines, the
// last line a file of equal size with another ending. "none" is not empty, so an index can be
// current where the file does not exist.
QByteArray SearchIndex::generationOf(const QString &recentChangesPath)
{
    QFile file(recentChangesPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("none");
    return QByteArray::number(file.size()) + ' ' + lastLine(file);
}
