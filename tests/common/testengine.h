#ifndef TAVIK_TESTENGINE_H
#define TAVIK_TESTENGINE_H

#include "testdatabase.h"

#include "store/pagestore.h"

#include <QString>

#include <memory>
#include <vector>

// Where the servers of a test keep their pages: the files of their data folder, or, when
// TAVIK_TEST_ENGINE is "postgresql", a fresh database of the TAVIK_TEST_POSTGRES cluster
// for each server home, dropped with this.
class LocalStore;

class TestEngine
{
public:
    static bool onDatabase();
    // Why a test on this engine cannot run here; empty when it can.
    static QString unavailable();

    // Gives a server home that names no store yet a database of its own; true on files.
    bool prepareServerHome(const QString &home);
    // The pages of a server over files, or over a fresh database, opened; *opened is false
    // when that database could not be made or opened.
    std::unique_ptr<PageStore> storeOver(LocalStore &files, bool *opened);
    // Once nothing uses them any more.
    void dropDatabases() { databases.clear(); }
    // The stored bytes of a file of the server whose home that is, as the data folder
    // holds it at folderFile ("<sha1 of the page>/main", say), or its database holds it.
    static QByteArray storedFile(const QString &home, const QString &folderFile, bool *exists = nullptr);

private:
    static QByteArray storedFileFound(const QString &home, const QString &folderFile, bool *found);

    std::vector<std::unique_ptr<TestDatabase>> databases;
};

#endif
