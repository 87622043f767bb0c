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
    // Commits each in order as commit() does; true in the result for each one kept. Every
    // kept commit is durable (survives a power cut) when this returns, and the whole batch
    // costs one durable sync, however many commits it holds.
    virtual QList<bool> commitAll(const QList<PageCommit> &commits) = 0;
    // Replaces the content without recording a revision: the server's own files, such as
    // the user table, which no user edits as a page.
    virtual bool replace(const PageName &name, const QByteArray &content) = 0;
    virtual int revert(const PageName &name, int revision, const QString &comment, const QString &user) = 0;
    virtual int rename(const PageName &from, const PageName &to, const QString &comment,
                       const QString &user) = 0;
    // Moves the page, with its revisions and log, to the trash.
    virtual int remove(const PageName &name, const QString &comment, const QString &user) = 0;
    // The names of every page whose content is served under that name, sorted by the
    // store's own order.
    virtual QStringList pageNames() const = 0;
};

#endif
