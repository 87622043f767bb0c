#include "client/commitjob.h"

#include "client/clientobject.h"

#include <QFile>
#include <QTimer>

CommitJob::CommitJob(LocalStore &cache, const Message &commit, const QString &serverName, QObject *parent)
    : QObject(parent),
      client(new ClientObject(cache, this)),
      silence(new QTimer(this)),
      message(commit),
      server(serverName),
      hasContent(takeContent())
{
    silence->setSingleShot(true);
    silence->setInterval(connectionTimeoutMs);
    connect(silence, &QTimer::timeout, this, &CommitJob::unanswered);
    connect(client, &ClientObject::networkMessage, this, &CommitJob::answered);
    connect(client, &ClientObject::connectionError, this, &CommitJob::unanswered);
    // Queued: the client closes an answered conversation before it passes the answer on.
    connect(client, &ClientObject::transferEnded, this, &CommitJob::unanswered, Qt::QueuedConnection);
    connect(client, &ClientObject::transferProgress, this, &CommitJob::bytesMoved);
    connect(client, &ClientObject::permanentStatusMessage, this, &CommitJob::permanentStatusMessage);
    connect(client, &ClientObject::temporaryStatusMessage, this, &CommitJob::temporaryStatusMessage);
    connect(client, &ClientObject::transferProgress, this, &CommitJob::transferProgress);
    connect(client, &ClientObject::transferEnded, this, &CommitJob::transferEnded);
}

// A commit sends the content of its file, unless it carries a text of its own.
bool CommitJob::takeContent()
{
    if (message.type != Message::fileData || !message.fileContent.isEmpty() || !message.fileBytes.isEmpty())
        return true;
    QFile file(message.localFileName);
    if (message.localFileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    message.fileBytes = file.readAll();
    return true;
}

void CommitJob::setUser(const QString &name, const QString &password)
{
    client->setUser(name, password);
}

void CommitJob::start()
{
    if (!hasContent) {
        QMetaObject::invokeMethod(this, &CommitJob::answerVanishedFile, Qt::QueuedConnection);
        return;
    }
    silence->start();
    client->addMessageAndConnect(message, server);
}

// The file of a commit could not be read: the commit is answered here as a failed write,
// so that the dialog waiting for it can tell the user.
void CommitJob::answerVanishedFile()
{
    Message failure(Message::writingFailed);
    failure.fileName = message.fileName;
    Q_EMIT temporaryStatusMessage(failure.statusText());
    answered(failure);
}

void CommitJob::cancel()
{
    if (!isRunning())
        return;
    cancelled = true;
    silence->stop();
    client->dropConversations();
}

void CommitJob::answered(const Message &answer)
{
    if (isRunning())
        finish(true, answer);
}

void CommitJob::unanswered()
{
    if (!isRunning())
        return;
    client->dropConversations();
    finish(false, Message());
}

void CommitJob::bytesMoved()
{
    if (isRunning())
        silence->start();
}

void CommitJob::finish(bool answerCame, const Message &answer)
{
    silence->stop();
    done = true;
    reached = answerCame;
    serverAnswer = answer;
    Q_EMIT result(this);
}
