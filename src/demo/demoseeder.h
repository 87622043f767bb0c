#ifndef TAVIK_DEMOSEEDER_H
#define TAVIK_DEMOSEEDER_H

#include "demo/demofile.h"
#include "net/message.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class Connection;

// Commits the demo pages that a server does not have yet, over one connection: it
// asks the hashes of every page, then commits, one after the other, only the pages
// whose hash is empty (the server has no such page). A page that exists is never
// touched, so seeding again changes nothing.
class DemoSeeder : public QObject
{
    Q_OBJECT

public:
    enum Outcome { Seeded = 0, CommitRefused = 1, ConnectionFailed = 2, NoAnswer = 3 };

    DemoSeeder(const QList<DemoFile> &files, QObject *parent = nullptr);

    void start(const QString &host, quint16 port);
    QStringList committedNames() const { return committed; }
    QStringList presentNames() const { return present; }

Q_SIGNALS:
    void finished(int outcome);

private Q_SLOTS:
    void messageReceived(const Message &message, Connection *connection);
    void connectionError(QAbstractSocket::SocketError socketError);
    void connectionClosed();
    void answerMissing();

private:
    void askHashes();
    void takeHashes(const Message &answer);
    void commitNext();
    void takeCommitAnswer(const Message &answer);
    void finish(Outcome outcome);
    void waitForAnswer();
    static void report(const QString &line);

    QList<DemoFile> files;
    QList<DemoFile> toCommit;
    QStringList committed;
    QStringList present;
    Connection *connection = nullptr;
    QTimer answerTimer;
    bool refused = false;
    bool done = false;
};

#endif
