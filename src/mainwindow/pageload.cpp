/*
 * Runs one download and keeps its result for whoever listens to finished(). The client's two
 * closing signals lead to finish(), and the done and cancelled flags make whatever arrives after
 * the first ending, or after a cancel, count for nothing.
 */
#include "mainwindow/pageload.h"

#include "client/clientobject.h"

// The client is a child of the load, so deleting the load deletes it too.
PageLoad::PageLoad(LocalStore &cache, const QStringList &names, const QString &serverName, QObject *parent)
    : QObject(parent), client(new ClientObject(cache, this)), requestedNames(names), server(serverName)
{
    connect(client, &ClientObject::downloadEnd, this, &PageLoad::downloadEnded);
    connect(client, &ClientObject::connectionError, this, &PageLoad::connectionFailed);
    connect(client, &ClientObject::permanentStatusMessage, this, &PageLoad::permanentStatusMessage);
    connect(client, &ClientObject::temporaryStatusMessage, this, &PageLoad::temporaryStatusMessage);
    connect(client, &ClientObject::transferProgress, this, &PageLoad::transferProgress);
    connect(client, &ClientObject::transferEnded, this, &PageLoad::transferEnded);
}

void PageLoad::setUser(const QString &name, const QString &password)
{
    client->setUser(name, password);
}

void PageLoad::start()
{
    client->download(requestedNames, server);
}

void PageLoad::cancel()
{
    if (done || cancelled)
        return;
    // Set before the conversations are dropped, so a signal raised by dropping them is already
    // ignored.
    cancelled = true;
    client->dropConversations();
}

void PageLoad::downloadEnded(const QStringList &missingNames)
{
    if (done || cancelled)
        return;
    missing = missingNames;
    finish();
}

void PageLoad::connectionFailed(Message::errors code)
{
    if (done || cancelled)
        return;
    // reached starts as true and is cleared only here.
    reached = false;
    errorCode = code;
    finish();
}

void PageLoad::finish()
{
    // Set before the signal, so a receiver that calls cancel() finds nothing left to do.
    done = true;
    Q_EMIT finished();
}
