/*
 * Layers held commits over the store: newest maps a page name to its latest entry in held, and
 * exists, read and hash look there before asking the store. commit only queues; writeHeld passes
 * the queue to commitAll and empties all three containers. Nothing here locks, as PageWriter keeps
 * each object on its own thread.
 */
#include "server/batchpages.h"

#include "store/localstore.h"

BatchPages::BatchPages(PageStore &pages) : pages(pages)
{
}

bool BatchPages::exists(const PageName &name) const
{
    return newest.contains(name.name()) || pages.exists(name);
}

bool BatchPages::read(const PageName &name, QByteArray *content) const
{
    const auto found = newest.constFind(name.name());
    if (found == newest.cend())
        return pages.read(name, content);
    *content = held.at(found->index).content;
    return true;
}

QString BatchPages::hash(const PageName &name) const
{
    const auto found = newest.constFind(name.name());
    if (found != newest.cend())
        return found->hash;
    const QString stored = pages.hash(name);
    answered.insert(name.name(), stored);
    return stored;
}

bool BatchPages::commit(const PageName &name, const QByteArray &content, const QString &comment,
                        const QString &user)
{
    // The store keeps the commit only while the page is still as the rules saw it, which
    // another server sharing the store may have changed meanwhile: the hash the rules
    // were answered is the one recorded, since one read again could already be newer.
    const auto seen = answered.constFind(name.name());
    // A later commit to a page builds on the held one: with stored hash A, the first records A and
    // the second the SHA-1 of the first's content, although answered still holds A.
    const QString judgedHash = newest.contains(name.name()) || seen == answered.cend() ? hash(name) : *seen;
    // held.size() is the index the append below will fill, so the insert must come first.
    newest.insert(name.name(), Newest{held.size(), sha1HexOfBytes(content)});
    held.append(PageCommit{name, content, comment, user, judgedHash});
    return true;
}

bool BatchPages::replace(const PageName &name, const QByteArray &content)
{
    return pages.replace(name, content);
}

bool BatchPages::append(const PageName &name, const QByteArray &bytes)
{
    return pages.append(name, bytes);
}

// Acts on the store alone, so PageWriter writes the held commits before it.
int BatchPages::revert(const PageName &name, int revision, const QString &comment, const QString &user)
{
    return pages.revert(name, revision, comment, user);
}

int BatchPages::rename(const PageName &from, const PageName &to, const QString &comment,
                       const QString &user)
{
    return pages.rename(from, to, comment, user);
}

int BatchPages::remove(const PageName &name, const QString &comment, const QString &user,
                       PageName *trashed)
{
    return pages.remove(name, comment, user, trashed);
}

QStringList BatchPages::pageNames() const
{
    return pages.pageNames();
}

QList<bool> BatchPages::writeHeld()
{
    const QList<bool> kept = held.isEmpty() ? QList<bool>() : pages.commitAll(held);
    // newest holds indexes into held, and answered holds hashes from before the write, so all are
    // dropped together.
    held.clear();
    newest.clear();
    answered.clear();
    return kept;
}
