#ifndef TAVIK_TEMPORARYSTORE_H
#define TAVIK_TEMPORARYSTORE_H

#include "store/localstore.h"

#include <QTemporaryDir>

// A store of the given role in a fresh temporary folder, for as long as it lives.
class TemporaryStore
{
public:
    explicit TemporaryStore(StoreRole role = StoreRole::Client)
        : files(directory.path() + QStringLiteral("/data"), role)
    {
    }
    TemporaryStore(const TemporaryStore &) = delete;
    TemporaryStore &operator=(const TemporaryStore &) = delete;

    bool isValid() const { return directory.isValid(); }
    // The folder the store's data directory is in.
    QString path() const { return directory.path(); }
    LocalStore &operator*() { return files; }
    LocalStore *operator->() { return &files; }

private:
    QTemporaryDir directory;
    LocalStore files;
};

#endif
