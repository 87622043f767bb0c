#ifndef TAVIK_PRISTINEDATAFOLDER_H
#define TAVIK_PRISTINEDATAFOLDER_H

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

// A server's data folder as a fresh server leaves it, with settings of its own: kept in
// memory once made, and put back in its place after a server changed it. The search
// index is left out: a server keeps its files open, and catches the index up with the
// pages when it reads the folder anew (ServerObject::reopenStore).
class PristineDataFolder
{
public:
    enum Outcome { alreadyPristine, putBack, failed };

    // Makes the folder at path, writes the settings into its settings file and lets a
    // server set the folder up.
    PristineDataFolder(const QString &path, const QVariantMap &settings);

    QString path() const { return folder; }
    bool isValid() const { return !files.isEmpty(); }
    // Whatever the folder holds beside the search index and its pristine files goes, and
    // the pristine files get their content back.
    Outcome restore() const;

private:
    void readFiles();
    bool isSearchIndex(const QByteArray &relativePath) const;
    // Each step tells in *changed whether it had anything to undo, and adds to *found the
    // pristine entries it found in place. Paths are inside the folder, in the system's
    // encoding.
    bool restoreFolder(const QByteArray &relativePath, bool *changed, QSet<QByteArray> *found) const;
    bool restoreFile(const QByteArray &relativePath, bool *changed) const;
    bool restoreMissing(const QSet<QByteArray> &found, bool *changed) const;
    QByteArray pathOf(const QByteArray &relativePath) const;

    QString folder;
    QByteArray nativeFolder;
    QByteArray searchIndexName;
    QMap<QByteArray, QByteArray> files;   // by path inside the folder
    QSet<QByteArray> folders;             // paths inside the folder, "" for the folder itself
};

#endif
