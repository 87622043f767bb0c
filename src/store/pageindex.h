#ifndef TAVIK_PAGEINDEX_H
#define TAVIK_PAGEINDEX_H

#include <mutex>
#include <QString>
#include <QStringList>

#include <map>

class LocalStore;

// The names of the pages served from the data directory, by the directories' names: the
// directory is scanned once, at the first question, and from then on each write has the
// directories it touched looked at again. Safe for readers on any thread beside one writer.
class PageIndex
{
public:
    explicit PageIndex(const LocalStore &files);

    QStringList names() const;
    // Looks again at the page directory of that name (a SHA-1 in hex), after a write.
    void refresh(const QString &directoryName);
    // Forgets every name: the next question scans the directory again.
    void forget();

private:
    QString servedName(const QString &directoryName) const;
    void scan() const;

    const LocalStore &files;
    mutable std::mutex mutex;
    mutable bool scanned = false;
    mutable std::map<QString, QString> pages;   // directory name to page name
    mutable QStringList list;
    mutable bool listCurrent = false;
};

#endif
