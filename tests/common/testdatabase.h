#ifndef TAVIK_TESTDATABASE_H
#define TAVIK_TESTDATABASE_H

#include <QString>

// A fresh, empty database of its own in the PostgreSQL cluster that TAVIK_TEST_POSTGRES
// names (the store setting of the cluster's "postgres" database), dropped again when this
// is destroyed, whoever is still connected to it.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Whether TAVIK_TEST_POSTGRES is set at all; tests without it skip.
    static bool isConfigured();
    static QString notConfiguredMessage();
    // True once the database was made.
    bool isValid() const { return !storeUrl.isEmpty(); }
    QString error() const { return failure; }
    // The store setting a server is given to keep its pages in this database.
    QString url() const { return storeUrl; }

    // Ends every connection to the database, as a restart of the database server would.
    bool dropConnections();

    // Writes store=url() into the settings file of the server data folder of home.
    static bool useInServerHome(const QString &home, const QString &url);

private:
    bool run(const QString &statement);

    QString name;
    QString storeUrl;
    QString failure;
};

#endif
