#ifndef TAVIK_BATCHPAGES_H
#define TAVIK_BATCHPAGES_H

#include "store/pagestore.h"

#include <QHash>

// The pages as a batch of commits will leave them. Commits are held back, and the names
// they change answer with their newest held content, so that the rules (the base of a
// commit above all) judge each request of the batch as if the ones before it were
// written; the batch is then written at once, with one durable sync for all of it. Every
// other operation goes straight to the pages.
class BatchPages : public PageStore
{
public:
    explicit BatchPages(PageStore &pages);

    bool exists(const PageName &name) const override;
    bool read(const PageName &name, QByteArray *content) const override;
    QString hash(const PageName &name) const override;
    // Held with the hash the page has as the rules judge it; true, since they found
    // nothing against it.
    bool commit(const PageName &name, const QByteArray &content, const QString &comment,
                const QString &user) override;
    bool replace(const PageName &name, const QByteArray &content) override;
    bool append(const PageName &name, const QByteArray &bytes) override;
    int revert(const PageName &name, int revision, const QString &comment, const QString &user) override;
    int rename(const PageName &from, const PageName &to, const QString &comment,
               const QString &user) override;
    int remove(const PageName &name, const QString &comment, const QString &user,
               PageName *trashed) override;
    QStringList pageNames() const override;

    qsizetype heldCount() const { return held.size(); }
    const QList<PageCommit> &heldCommits() const { return held; }
    // Writes the held commits as one batch and forgets them: true for each one kept, in
    // the order they were held.
    QList<bool> writeHeld();

private:
    struct Newest
    {
        qsizetype index = 0;
        QString hash;
    };

    PageStore &pages;
    QList<PageCommit> held;
    QHash<QString, Newest> newest;   // by page name
    // The hash the store gave for a name that holds no commit, as the rules saw it.
    mutable QHash<QString, QString> answered;
};

#endif
