#include "testengine.h"

#include "store/filestore.h"
#include "store/postgresstore.h"
#include "testfiles.h"

#include <QSettings>

bool TestEngine::onDatabase()
{
    return qEnvironmentVariable("TAVIK_TEST_ENGINE") == QStringLiteral("postgresql");
}

QString TestEngine::unavailable()
{
    return onDatabase() && !TestDatabase::isConfigured() ? TestDatabase::notConfiguredMessage() : QString();
}

bool TestEngine::prepareServerHome(const QString &home)
{
    if (!onDatabase())
        return true;
    const QSettings settings(home + QStringLiteral("/tavikServerData/serverSettings.ini"), QSettings::IniFormat);
    if (settings.contains(QStringLiteral("store")))
        return true;
    auto database = std::make_unique<TestDatabase>();
    if (!database->isValid()) {
        qWarning("no test database: %s", qPrintable(database->error()));
        return false;
    }
    const bool written = TestDatabase::useInServerHome(home, database->url());
    databases.push_back(std::move(database));
    return written;
}

// The database is read file by file as the data folder would hold them.
QByteArray TestEngine::storedFile(const QString &home, const QString &folderFile, bool *exists)
{
    bool found = false;
    const QByteArray content = storedFileFound(home, folderFile, &found);
    if (exists)
        *exists = found;
    return content;
}

QByteArray TestEngine::storedFileFound(const QString &home, const QString &folderFile, bool *found)
{
    const QString data = home + QStringLiteral("/tavikServerData");
    const QSettings settings(data + QStringLiteral("/serverSettings.ini"), QSettings::IniFormat);
    const QString url = settings.value(QStringLiteral("store")).toString();
    if (url.isEmpty()) {
        *found = QFileInfo::exists(data + QLatin1Char('/') + folderFile);
        return readWholeFile(data + QLatin1Char('/') + folderFile);
    }
    PostgresStore store(url);
    QString error;
    QList<PostgresStore::File> files;
    if (!store.open(&error) || !store.readFiles(&files, &error)) {
        qWarning("cannot read the database: %s", qPrintable(error));
        return QByteArray();
    }
    const QString folder = folderFile.section(QLatin1Char('/'), 0, -2);
    const QString fileName = folderFile.section(QLatin1Char('/'), -1);
    for (const PostgresStore::File &file : std::as_const(files)) {
        if (file.folder == folder && file.fileName == fileName) {
            *found = true;
            return file.content;
        }
    }
    return QByteArray();
}

std::unique_ptr<PageStore> TestEngine::storeOver(LocalStore &files, bool *opened)
{
    *opened = true;
    if (!onDatabase())
        return std::make_unique<FileStore>(files);
    auto database = std::make_unique<TestDatabase>();
    auto store = std::make_unique<PostgresStore>(database->url());
    QString error = database->error();
    *opened = database->isValid() && store->open(&error);
    if (!*opened)
        qWarning("no test database: %s", qPrintable(error));
    databases.push_back(std::move(database));
    return store;
}
