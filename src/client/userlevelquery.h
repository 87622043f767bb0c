#ifndef TAVIK_USERLEVELQUERY_H
#define TAVIK_USERLEVELQUERY_H

#include <QObject>
#include <QString>
#include <QStringList>

class ClientObject;
class LocalStore;

// Asks a server for a user's rights level by downloading the value page
// "value/user/<name>/rights", which everybody may read. It uses a transfer object of
// its own, so that the answer never reaches the main window's downloads.
class UserLevelQuery : public QObject
{
    Q_OBJECT

public:
    // The answer is read from cache, where the download puts it.
    explicit UserLevelQuery(LocalStore &cache, QObject *parent = nullptr);

    static QString rightsPageName(const QString &userName);

Q_SIGNALS:
    // Only a readable answer is reported; a failed question ends without a signal.
    void levelKnown(int level);

public Q_SLOTS:
    void ask(const QString &userName, const QString &serverName);

private Q_SLOTS:
    void readLevel(const QStringList &missingNames);

private:
    ClientObject *const client;
    QString pageName;
};

#endif
