#ifndef TAVIK_STORETRANSFER_H
#define TAVIK_STORETRANSFER_H

#include <QString>

// Copies a whole server store between a data folder and a PostgreSQL database, either
// way, and only into an empty place: nothing there is ever overwritten or mixed.
class StoreTransfer
{
public:
    // The folder's files into an empty database. An operation a kill interrupted is
    // finished first, as a server starting on the folder would.
    static bool exportStore(const QString &dataFolder, const QString &url, QString *error);
    // The database's files into a folder that is missing or empty.
    static bool importStore(const QString &url, const QString &dataFolder, QString *error);
};

#endif
