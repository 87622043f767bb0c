#ifndef TAVIK_SEARCHINDEX_H
#define TAVIK_SEARCHINDEX_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PageStore;
class QSqlDatabase;

// The server's full-text index of its pages, an SQLite FTS5 table in one file. Each
// thread that uses it gets a database connection of its own; searches may run on any
// thread beside the one thread that updates it. The index remembers the generation of
// the store (see generationOf) it was last brought up to, so that a start can tell
// whether it missed changes. Any failure of the file leaves the index answering nothing rather than
// failing the server; open() tells whether it must be rebuilt.
class SearchIndex
{
public:
    struct Hit
    {
        QString name;
        QString nameSpace;
        QString language;
        QString snippet;      // marked terms between markBegin and markEnd
    };

    static constexpr int mostHits = 50;
    static inline const QString markBegin = QStringLiteral("\x01");
    static inline const QString markEnd = QStringLiteral("\x02");

    // The index in filePath, of the store whose recent changes are in recentChangesPath.
    SearchIndex(const QString &filePath, const QString &recentChangesPath);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // Opens the file, made anew when it is missing or damaged; false when even a new
    // one cannot be made.
    bool open();
    // Whether it holds the pages of the store as they are now.
    bool isCurrent();

    // Indexes every page of the store anew, in one transaction; progress is told the
    // number of names to look at before it starts.
    bool rebuild(const PageStore &pages, const std::function<void(qsizetype)> &starting = {});
    // Looks again at the pages of these names, in one transaction, after they were
    // written; generation is the store's (see generationOf) once they were.
    bool update(const PageStore &pages, const QStringList &changedNames, const QByteArray &generation);

    // The best pages for the terms, best first, as many as limit of those that
    // mayShow lets through.
    QList<Hit> search(const QString &typedTerms, const std::function<bool(const QString &)> &mayShow,
                      int limit = mostHits);
    qsizetype entryCount();
    // The generation of the store the index was last brought up to; empty when none.
    QByteArray recordedGeneration();

    // What tells one state of a server store from the next: its recent changes' size and
    // last entry, which every commit, rename, delete and revert adds to.
    static QByteArray generationOf(const QString &recentChangesPath);

private:
    struct Statements;

    QSqlDatabase connection();
    bool createTables(QSqlDatabase &database);
    static bool indexPage(Statements &statements, const PageStore &pages, const QString &name);
    static bool removeEntry(Statements &statements, const QString &name);
    std::shared_ptr<Statements> statementsFor(QSqlDatabase &database);
    static bool recordGeneration(Statements &statements, const QByteArray &generation);
    void rememberGeneration(const QByteArray &generation);
    void removeFiles();
    void closeConnections();

    const QString path;
    const QString recentChanges;
    QMutex connectionsMutex;
    QSet<QString> connectionNames;
    QHash<QString, std::shared_ptr<Statements>> preparedStatements;   // by connection name
    int opening = 0;   // makes the names of a reopened file's connections new
    // The generation last recorded or read, empty while not known: this server alone
    // writes the file, so a look at the store's needs no query of the index.
    QMutex generationMutex;
    QByteArray knownGeneration;
};

#endif
