/*
 * Drives a dialogue with the server by signals: start() connects, the opened connection triggers
 * the request for the hashes, and the answer fills toCommit, which is then sent page by page.
 * While an answer is due answerTimer runs, so a silent server ends the run too. Success, refusal,
 * connection trouble and timeout all end in finish(), where the done flag lets just the first
 * outcome through.
 */
#include "demo/demoseeder.h"

#include "net/connection.h"
#include "store/pagenames.h"

#include <QFile>
#include <QTcpSocket>
#include <QTextStream>

namespace {

constexpr int answerTimeoutMs = 60000;

} // namespace

DemoSeeder::DemoSeeder(const QList<DemoFile> &demoFiles, QObject *parent)
    : QObject(parent), files(demoFiles)
{
    answerTimer.setSingleShot(true);
    answerTimer.setInterval(answerTimeoutMs);
    connect(&answerTimer, &QTimer::timeout, this, &DemoSeeder::answerMissing);
}

void DemoSeeder::start(const QString &host, quint16 port)
{
    connection = new Connection(this);
    connect(connection, &Connection::messageReceived, this, &DemoSeeder::messageReceived);
    connect(connection, &Connection::error, this, &DemoSeeder::connectionError);
    connect(connection, &Connection::disconnected, this, &DemoSeeder::connectionClosed);
    // The timer starts before the connection is tried, so the time spent connecting counts as
    // waiting as well.
    waitForAnswer();
    connection->connectToHost(host, port);
}

void DemoSeeder::messageReceived(const Message &message, Connection *)
{
    // Whatever arrives stops the timer; the branch taken then starts it again if a further answer
    // is due. A message of another type is ignored but renews the full waiting time.
    answerTimer.stop();
    if (message.type == Message::connectionOpened)
        askHashes();
    else if (message.type == Message::fileHashList)
        takeHashes(message);
    else if (message.type == Message::fileReceived || message.type == Message::writingForbidden
             || message.type == Message::writingFailed)
        takeCommitAnswer(message);
    else
        waitForAnswer();
}

void DemoSeeder::askHashes()
{
    Message request(Message::askFileHash);
    for (const DemoFile &file : files)
        request.fileNames << file.name;
    waitForAnswer();
    connection->sendData(request);
}

void DemoSeeder::takeHashes(const Message &answer)
{
    for (const DemoFile &file : files) {
        const int index = answer.fileNames.indexOf(file.name);
        // A name that the answer does not list is treated like one reported as not found: the page
        // is reported, not committed, and the outcome stays as it is.
        const QString hash = index >= 0 ? answer.fileHashes.value(index) : PageNames::notFoundHash;
        if (hash.isEmpty())
            toCommit.append(file);
        else if (hash == PageNames::notFoundHash)
            report(file.name + QStringLiteral(": not readable on this server, left alone"));
        else
            present << file.name;
    }
    commitNext();
}

void DemoSeeder::commitNext()
{
    // Reached when nothing was missing or when the last commit has been answered. A refusal does
    // not stop the remaining pages; it shows in the outcome at the end.
    if (toCommit.isEmpty()) {
        finish(refused ? CommitRefused : Seeded);
        return;
    }
    Message commit(Message::fileData);
    commit.fileName = toCommit.first().name;
    commit.comment = toCommit.first().comment;
    // No base hash: the page is new.
    commit.fileBytes = toCommit.first().content;
    waitForAnswer();
    connection->sendData(commit);
}

void DemoSeeder::takeCommitAnswer(const Message &answer)
{
    // With nothing queued the message cannot answer a commit of this run, so it is passed over.
    if (toCommit.isEmpty()) {
        waitForAnswer();
        return;
    }
    // The page stays at the head of the queue until its answer comes. As one commit is out at a
    // time, the answer belongs to that head.
    const QString name = toCommit.takeFirst().name;
    if (answer.type == Message::fileReceived) {
        committed << name;
    } else {
        refused = true;
        report(name + (answer.type == Message::writingForbidden ? QStringLiteral(": writing forbidden")
                                                                 : QStringLiteral(": writing failed")));
    }
    commitNext();
}

void DemoSeeder::connectionError(QAbstractSocket::SocketError)
{
    if (done)
        return;
    report(QStringLiteral("connection error: ")
           + (connection && connection->socket ? connection->socket->errorString() : QString()));
    finish(ConnectionFailed);
}

void DemoSeeder::connectionClosed()
{
    if (done)
        return;
    report(QStringLiteral("the server closed the connection"));
    finish(ConnectionFailed);
}

void DemoSeeder::answerMissing()
{
    report(QStringLiteral("no answer from the server"));
    finish(NoAnswer);
}

void DemoSeeder::waitForAnswer()
{
    answerTimer.start();
}

void DemoSeeder::finish(Outcome outcome)
{
    if (done)
        return;
    // Set before the connection is dropped, so that a disconnected signal caused by that finds the
    // run over and reports no failure.
    done = true;
    answerTimer.stop();
    if (connection)
        connection->disconnect();
    Q_EMIT finished(outcome);
}

void DemoSeeder::report(const QString &line)
{
    QTextStream(stderr) << "tavikdemo: " << line << '\n';
}
