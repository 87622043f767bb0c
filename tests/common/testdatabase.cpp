#include "testdatabase.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

const char clusterVariable[] = "TAVIK_TEST_POSTGRES";

// postgresql://user[:password]@host[:port]/database, the host percent-encoded (a folder
// of Unix sockets when it starts with "/").
struct ClusterAddress
{
    QString user;
    QString password;
    QString host;
    int port = 5432;
    QString database;
    QString prefix;   // everything up to and with the "/" before the database
};

bool readAddress(const QString &url, ClusterAddress *address)
{
    const QString scheme = QStringLiteral("postgresql://");
    if (!url.startsWith(scheme))
        return false;
    const qsizetype at = url.indexOf(QLatin1Char('@'), scheme.size());
    const qsizetype slash = url.indexOf(QLatin1Char('/'), at < 0 ? scheme.size() : at);
    if (slash < 0)
        return false;
    address->prefix = url.left(slash + 1);
    address->database = url.mid(slash + 1).section(QLatin1Char('?'), 0, 0);
    const QString credentials = at < 0 ? QString() : url.mid(scheme.size(), at - scheme.size());
    address->user = QUrl::fromPercentEncoding(credentials.section(QLatin1Char(':'), 0, 0).toUtf8());
    address->password = QUrl::fromPercentEncoding(credentials.section(QLatin1Char(':'), 1).toUtf8());
    const qsizetype hostStart = at < 0 ? scheme.size() : at + 1;
    const QString hostAndPort = url.mid(hostStart, slash - hostStart);
    const qsizetype colon = hostAndPort.lastIndexOf(QLatin1Char(':'));
    address->host = QUrl::fromPercentEncoding((colon < 0 ? hostAndPort : hostAndPort.left(colon)).toUtf8());
    if (colon >= 0)
        address->port = hostAndPort.mid(colon + 1).toInt();
    return true;
}

} // namespace

TestDatabase::TestDatabase()
{
    if (!isConfigured()) {
        failure = notConfiguredMessage();
        return;
    }
    const QString cluster = qEnvironmentVariable(clusterVariable);
    ClusterAddress address;
    if (!readAddress(cluster, &address)) {
        failure = QStringLiteral("%1 is no postgresql:// address").arg(QString::fromLatin1(clusterVariable));
        return;
    }
    name = QStringLiteral("tavik_test_%1").arg(QRandomGenerator::system()->generate64(), 16, 16,
                                                QLatin1Char('0'));
    if (run(QStringLiteral("CREATE DATABASE %1").arg(name)))
        storeUrl = address.prefix + name;
}

TestDatabase::~TestDatabase()
{
    if (isValid())
        run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

bool TestDatabase::dropConnections()
{
    return run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                   .arg(name));
}

bool TestDatabase::isConfigured()
{
    return !qEnvironmentVariableIsEmpty(clusterVariable);
}

QString TestDatabase::notConfiguredMessage()
{
    return QStringLiteral("TAVIK_TEST_POSTGRES is not set: run scripts/start-postgres for a cluster");
}

// On the cluster's own database, over a connection of its own that is closed again.
bool TestDatabase::run(const QString &statement)
{
    ClusterAddress address;
    readAddress(qEnvironmentVariable(clusterVariable), &address);
    const QString connection = QStringLiteral("test database %1").arg(name);
    bool done = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        database.setHostName(address.host);
        database.setPort(address.port);
        database.setUserName(address.user);
        database.setPassword(address.password);
        database.setDatabaseName(address.database);
        if (!database.open()) {
            failure = database.lastError().text();
        } else {
            QSqlQuery query(database);
            done = query.exec(statement);
            if (!done)
                failure = query.lastError().text();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return done;
}

bool TestDatabase::useInServerHome(const QString &home, const QString &url)
{
    const QString data = home + QStringLiteral("/tavikServerData");
    if (!QDir().mkpath(data))
        return false;
    QSettings settings(data + QStringLiteral("/serverSettings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("store"), url);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
