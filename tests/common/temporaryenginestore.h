#ifndef TAVIK_TEMPORARYENGINESTORE_H
#define TAVIK_TEMPORARYENGINESTORE_H

#include "store/localstore.h"
#include "store/pagestore.h"
#include "store/usertable.h"
#include "testengine.h"

#include <QTemporaryDir>

#include <memory>

// A server's store as TemporaryServerStore makes it, on the engine the test runs on: the
// files of a fresh temporary data folder, or a fresh database (the folder then holds the
// settings alone).
class TemporaryEngineStore
{
public:
    explicit TemporaryEngineStore(TestEngine &engine)
        : files(directory.path() + QStringLiteral("/data"), StoreRole::Server),
          store(engine.storeOver(files, &opened)),
          pages(*store),
          users(pages, UserTable::settingsPathIn(files.dataDirectory()))
    {
        users.load();
    }
    TemporaryEngineStore(const TemporaryEngineStore &) = delete;
    TemporaryEngineStore &operator=(const TemporaryEngineStore &) = delete;

    bool isValid() const { return directory.isValid() && opened; }

private:
    QTemporaryDir directory;
    bool opened = false;

public:
    LocalStore files;
    std::unique_ptr<PageStore> store;
    PageStore &pages;
    UserTable users;
};

#endif
