#ifndef TAVIK_TEMPORARYDATABASE_H
#define TAVIK_TEMPORARYDATABASE_H

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QtGlobal>

// A database of its own, with a random name, in the test cluster that TAVIK_TEST_POSTGRES
// names (postgresql://user@host:port/database, the host percent-encoded); dropped when it
// goes. Invalid when the variable is not set or the cluster does not answer.
class TemporaryDatabase
{
public:
    TemporaryDatabase()
        : clusterUrl(qEnvironmentVariable("TAVIK_TEST_POSTGRES")),
          name(QStringLiteral("tavik_test_%1").arg(QRandomGenerator::global()->generate64(), 0, 16))
    {
        if (clusterUrl.isEmpty())
            return;
        valid = administer(QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    ~TemporaryDatabase()
    {
        if (valid)
            administer(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
    }
    TemporaryDatabase(const TemporaryDatabase &) = delete;
    TemporaryDatabase &operator=(const TemporaryDatabase &) = delete;

    static bool isConfigured() { return !qEnvironmentVariable("TAVIK_TEST_POSTGRES").isEmpty(); }
    bool isValid() const { return valid; }
    // The URL of this database.
    QString url() const
    {
        QString own = clusterUrl.section(QLatin1Char('?'), 0, 0);
        own = own.left(own.lastIndexOf(QLatin1Char('/')) + 1) + name;
        return own;
    }

    // Runs one statement in this database, on a connection of its own.
    bool execute(const QString &statement) const { return administer(statement, name); }

private:
    bool administer(const QString &statement, const QString &databaseName = QString()) const
    {
        static const QRegularExpression pattern(QStringLiteral("^postgres(?:ql)?://([^@:]+)@([^:/]+)(?::(\\d+))?/([^?]+)"));
        const QRegularExpressionMatch parts = pattern.match(clusterUrl);
        if (!parts.hasMatch())
            return false;
        const QString connectionName = QStringLiteral("tavik-test-admin-") + name + databaseName;
        bool done = false;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
            database.setUserName(parts.captured(1));
            database.setHostName(QString::fromUtf8(QByteArray::fromPercentEncoding(parts.captured(2).toUtf8())));
            if (!parts.captured(3).isEmpty())
                database.setPort(parts.captured(3).toInt());
            database.setDatabaseName(databaseName.isEmpty() ? parts.captured(4) : databaseName);
            if (database.open()) {
                QSqlQuery query(database);
                done = query.exec(statement);
            }
        }
        QSqlDatabase::removeDatabase(connectionName);
        return done;
    }

    QString clusterUrl;
    QString name;
    bool valid = false;
};

#endif
