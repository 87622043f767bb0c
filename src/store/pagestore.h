#ifndef TAVIK_PAGESTORE_H
#define TAVIK_PAGESTORE_H

#include "store/pagename.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One commit of a batch: the page's new content and what its revision records.
struct PageCommit
{
    PageName name;
    QByteArray content;
    QString comment;
    QString user;
    // The hash the page had (empty: no page) when the commit was judged against it; a store
    // that others write too keeps the commit only while the page still has it.
    QString judgedHash = QString();
};

// What the server asks of the place its pages live, whatever keeps them. Every name is
// already taken apart; a page's log (">log") and old revisions (">old3") are read as
// pages of their own. Operations that may fail answer StoreDone or StoreFailed.
class PageStore
{
public:
    virtual ~PageStore() = default;

    virtual bool exists(const PageName &name) const = 0;
    // The content, or false when there is none.
    virtual bool read(const PageName &name, QByteArray *content) const = 0;
    // The SHA-1 of the content, or an empty text when there is none.
    virtual QString hash(const PageName &name) const = 0;
    // Replaces the content as a whole and records the revision in the logs; false when
    // nothing was written.
    virtual bool commit(const PageName &name, const QByteArray &content, const QString &comment,
                        const QString &user) = 0;
    // Commits each in order as commit() does; true in the result for each one kept. A store
    // that keeps its pages on disk makes every kept commit durable (it survives a power
    // cut) before this returns, with one durable sync for the whole batch.
    virtual QList<bool> commitAll(const QList<PageCommit> &commits)
    {
        QList<bool> kept;
        for (const PageCommit &c : commits)
            kept << commit(c.name, c.content, c.comment, c.user);
        return kept;
    }
    // Replaces the content without recording a revision, durably: the server's own files,
    // such as the user table, which no user edits as a page.
    virtual bool replace(const PageName &name, const QByteArray &content) = 0;
    // Adds whole lines (bytes ends with a line feed) to the end of such a file, on lines of
    // their own even after a torn last line, and durably: they survive a power cut once
    // this returns. False when nothing was appended.
    virtual bool append(const PageName &name, const QByteArray &bytes) = 0;
    virtual int revert(const PageName &name, int revision, const QString &comment, const QString &user) = 0;
    virtual int rename(const PageName &from, const PageName &to, const QString &comment,
                       const QString &user) = 0;
    // Moves the page, with its revisions and log, to the first trash name with room for it
    // (trashName in pagenames.h), which *trashed is once the page is there.
    virtual int remove(const PageName &name, const QString &comment, const QString &user,
                       PageName *trashed) = 0;
    // The names of every page whose content is served under that name, sorted by the
    // store's own order.
    virtual QStringList pageNames() const = 0;
    // Forgets what it keeps in memory of the pages, which were put back behind its back;
    // a store that keeps nothing has nothing to forget.
    virtual void forgetCached() {}
};

#endif
