#ifndef TAVIK_TESTENGINE_H
#define TAVIK_TESTENGINE_H

#include "testdatabase.h"

#include <QString>

#include <memory>
#include <vector>

// Where the servers of a test keep their pages: the files of their data folder, or, when
// TAVIK_TEST_ENGINE is "postgresql", a fresh database of the TAVIK_TEST_POSTGRES cluster
// for each server home, dropped with this.
class TestEngine
{
public:
    static bool onDatabase();
    // Why a test on this engine cannot run here; empty when it can.
    static QString unavailable();

    // Gives a server home that names no store yet a database of its own; true on files.
    bool prepareServerHome(const QString &home);
    // The stored bytes of a file of the server whose home that is, as the data folder
    // holds it at folderFile ("<sha1 of the page>/main", say), or its database holds it.
    static QByteArray storedFile(const QString &home, const QString &folderFile, bool *exists = nullptr);

private:
    static QByteArray storedFileFound(const QString &home, const QString &folderFile, bool *found);

    std::vector<std::unique_ptr<TestDatabase>> databases;
};

#endif
