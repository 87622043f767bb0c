#ifndef TAVIK_POSTGRESSTORE_H
#define TAVIK_POSTGRESSTORE_H

#include "store/pagestore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QSqlDatabase;

// The pages in a PostgreSQL database, so that several servers can share them. Each
// change is one transaction; the rows hold the very bytes the file store's files hold, so
// that every read answers the same on either store. Safe to call from several threads at
// once: each thread has a connection of its own.
class PostgresStore : public PageStore
{
public:
    // One file of a data folder as the database keeps it: its page directory ("" for the
    // data folder itself), its name there and its bytes.
    struct File
    {
        QString folder;
        QString fileName;
        QByteArray content;
    };

    // url: "postgresql://user[:password]@host[:port]/database", the host percent-encoded
    // (a host starting with "/" once decoded is a Unix socket folder); "?host=/path" is
    // taken too. The password may also come from PGPASSWORD or ~/.pgpass.
    explicit PostgresStore(const QString &url);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore &) = delete;
    PostgresStore &operator=(const PostgresStore &) = delete;

    // Connects and creates the tables when they are missing; false with a short message
    // in *error, which never holds the password, when the database cannot be reached or used.
    bool open(QString *error);

    bool exists(const PageName &name) const override;
    bool read(const PageName &name, QByteArray *content) const override;
    QString hash(const PageName &name) const override;
    bool commit(const PageName &name, const QByteArray &content, const QString &comment,
                const QString &user) override;
    // Keeps a commit only while the page's hash is still its judgedHash.
    QList<bool> commitAll(const QList<PageCommit> &commits) override;
    bool replace(const PageName &name, const QByteArray &content) override;
    bool append(const PageName &name, const QByteArray &bytes) override;
    int revert(const PageName &name, int revision, const QString &comment, const QString &user) override;
    int rename(const PageName &from, const PageName &to, const QString &comment,
               const QString &user) override;
    int remove(const PageName &name, const QString &comment, const QString &user,
               PageName *trashed) override;
    QStringList pageNames() const override;

    // Whether the database holds no page: nothing but, perhaps, an empty recent changes list.
    bool holdsNothing(bool *nothing, QString *error) const;
    // Every file, as a data folder holds them.
    bool readFiles(QList<File> *files, QString *error) const;
    // Writes the files into a database that holds nothing, in one transaction; refused,
    // with nothing written, when it holds something.
    bool writeFiles(const QList<File> &files, QString *error);

    // A URL fit to print: the password left out.
    static QString shownUrl(const QString &url);

private:
    enum class Outcome { Done, Refused, Failed };
    using Work = std::function<Outcome(QSqlDatabase &)>;

    QSqlDatabase connection() const;
    bool reconnect(QSqlDatabase &database) const;
    bool run(const Work &work, bool inTransaction) const;
    int move(const PageName &from, const PageName &to, const QString &comment, const QString &user);
    static Outcome moveLocked(QSqlDatabase &database, const PageName &from, const PageName &to,
                              const QString &comment, const QString &user);
    static bool freeTrashName(QSqlDatabase &database, const PageName &name, PageName *target);
    static bool hasRoomFor(const PageName &from, const QStringList &present, const QStringList &taken);

    QString url;
    QString connectionPrefix;
};

#endif
