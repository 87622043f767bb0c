#ifndef TAVIK_FILESTORE_H
#define TAVIK_FILESTORE_H

#include "store/pagecache.h"
#include "store/pageindex.h"
#include "store/pagestore.h"

class LocalStore;

// The pages in the data directory: one directory per page, named by the SHA-1 of the
// page name, holding the content, the revisions and the logs of the page and its
// companions. Hashes, small pages and the list of pages are answered from memory and
// made stale by the writes. Reads may come from any thread at any time, writes from one
// thread at a time.
class FileStore : public PageStore
{
public:
    // The files of a server store.
    explicit FileStore(LocalStore &files);

    bool exists(const PageName &name) const override;
    bool read(const PageName &name, QByteArray *content) const override;
    QString hash(const PageName &name) const override;
    bool commit(const PageName &name, const QByteArray &content, const QString &comment,
                const QString &user) override;
    QList<bool> commitAll(const QList<PageCommit> &commits) override;
    bool replace(const PageName &name, const QByteArray &content) override;
    bool append(const PageName &name, const QByteArray &bytes) override;
    int revert(const PageName &name, int revision, const QString &comment, const QString &user) override;
    int rename(const PageName &from, const PageName &to, const QString &comment,
               const QString &user) override;
    int remove(const PageName &name, const QString &comment, const QString &user,
               PageName *trashed) override;
    QStringList pageNames() const override;
    void forgetCached() override;

private:
    QString hashOfFile(const PageName &name) const;
    void revisionWritten(const PageName &name, const QString &user);
    void directoryWritten(const QString &page);

    LocalStore &files;
    mutable PageCache cache;
    PageIndex index;
};

#endif
