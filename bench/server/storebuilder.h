#ifndef TAVIK_BENCH_STOREBUILDER_H
#define TAVIK_BENCH_STOREBUILDER_H

#include <QByteArray>
#include <QString>

// Writes a server's data folder directly, in the store's own layout and formats, as a
// server that had taken those commits and accounts one by one would have left it: large
// stores in seconds instead of hours of commits. Used before the server starts.
class StoreBuilder
{
public:
    explicit StoreBuilder(const QString &dataDirectory);

    // A page whose revisions 0 .. revisions-1 all hold content, with a log entry for each.
    bool writePage(const QString &name, const QByteArray &content, int revisions) const;
    // count pages named prefix + a six-digit number, one revision each.
    bool writePages(const QString &prefix, int count, const QByteArray &content) const;
    // The user file with count accounts of level 1, stored in the older SHA-1 form.
    bool writeUserFile(int count) const;
    // Settings the server reads at start, as "key=value" lines of its INI file.
    bool writeSettings(const QByteArray &lines) const;

    static QString accountName(int number);

private:
    QString pageDirectory(const QString &name) const;

    QString dataDirectory;
};

#endif
