#ifndef TAVIK_STOREDFILE_H
#define TAVIK_STOREDFILE_H

#include <QString>

// What a file of a page directory holds, told by its name: a page's content ("main",
// "talk", a server file), its log ("log", "talk.log") or one of its old revisions ("old3",
// "talk.old3"), and the page of the directory it belongs to (its kind, empty for the
// article). A database store keeps each sort in a table of its own under the same names.
class StoredFile
{
public:
    enum Role { Invalid, Content, Log, Revision };

    static StoredFile fromFileName(const QString &fileName);
    static StoredFile content(const QString &kind) { return StoredFile(Content, kind, -1); }
    static StoredFile log(const QString &kind) { return StoredFile(Log, kind, -1); }
    static StoredFile revision(const QString &kind, int number) { return StoredFile(Revision, kind, number); }

    Role role() const { return m_role; }
    const QString &kind() const { return m_kind; }
    int revision() const { return m_revision; }
    bool isValid() const { return m_role != Invalid; }
    // The name the file has in its page directory.
    QString fileName() const;

private:
    StoredFile(Role role, const QString &kind, int revision)
        : m_role(role), m_kind(kind), m_revision(revision) {}

    Role m_role;
    QString m_kind;
    int m_revision;
};

#endif
