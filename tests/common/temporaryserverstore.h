#ifndef TAVIK_TEMPORARYSERVERSTORE_H
#define TAVIK_TEMPORARYSERVERSTORE_H

#include "store/filestore.h"
#include "store/localstore.h"
#include "store/usertable.h"

#include <QTemporaryDir>

// A server's store in a fresh temporary folder: its files, its pages over them and its
// user table, loaded, as a server starts with them.
class TemporaryServerStore
{
public:
    TemporaryServerStore()
        : files(directory.path() + QStringLiteral("/data"), StoreRole::Server),
          pages(files),
          users(pages, UserTable::settingsPathIn(files.dataDirectory()))
    {
        users.load();
    }
    TemporaryServerStore(const TemporaryServerStore &) = delete;
    TemporaryServerStore &operator=(const TemporaryServerStore &) = delete;

    bool isValid() const { return directory.isValid(); }

private:
    QTemporaryDir directory;

public:
    LocalStore files;
    FileStore pages;
    UserTable users;
};

#endif
