#ifndef TAVIK_STOREJOURNAL_H
#define TAVIK_STOREJOURNAL_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The one store operation under way in a server, written to the data directory before the
// operation touches a page and removed once the operation is whole. A server that was
// killed meanwhile finds it at its next start and finishes the operation or takes it back,
// so that no page is ever left half changed. No page listing sees it: it is a file of the
// data directory itself, not of a page's folder, and it is gone whenever no operation is.
class StoreJournal
{
public:
    explicit StoreJournal(const QString &dataDirectory);

    // Replaces the pending operation, as a whole.
    bool record(const QJsonObject &operation) const;
    // The operation a kill interrupted, or an empty object.
    QJsonObject pending() const;
    void clear() const;

    // Replaces a file as a whole through a staging file of the data directory: a kill
    // leaves the old content or the new one, and no stray file in a page's folder.
    bool replaceFile(const QString &filePath, const QByteArray &content) const;
    // What a kill may have left of a replacement.
    void removeStagingFile() const;

private:
    QString journalPath;
    QString stagingPath;
};

#endif
