#ifndef TAVIK_COMMITJOB_H
#define TAVIK_COMMITJOB_H

#include "net/message.h"

#include <QObject>
#include <QString>

class ClientObject;
class LocalStore;
class QTimer;

// One commit (a save, an upload, a rename, a delete or a revert) sent to one server on a
// conversation of its own. The job owns its message and its content: a commit that names
// a file takes that file's bytes when the job is made, so that whatever is written there
// later goes to no commit. It ends once, with result(): answered by the server, or not
// when the connection failed, closed before the answer, or saw no byte come or go for
// connectionTimeoutMs. A cancelled job ends without a result, and nothing of it is sent
// afterwards.
class CommitJob : public QObject
{
    Q_OBJECT

public:
    // As long as a socket waits for its connection to open.
    static constexpr int connectionTimeoutMs = 30000;

    CommitJob(LocalStore &cache, const Message &commit, const QString &serverName,
              QObject *parent = nullptr);

    // The user whose name the commit carries; none unless set before start().
    void setUser(const QString &name, const QString &password);
    void start();
    // Closes the conversation at once and drops the message.
    void cancel();

    bool isFinished() const { return done; }
    bool isCancelled() const { return cancelled; }
    // The result, once finished: whether an answer came, and which.
    bool reachedServer() const { return reached; }
    Message answer() const { return serverAnswer; }

Q_SIGNALS:
    void result(CommitJob *job);
    void permanentStatusMessage(const QString &status);
    void temporaryStatusMessage(const QString &status);
    // Bytes done of the frame coming or going; see ClientObject.
    void transferProgress(qint64 done, qint64 total);
    void transferEnded();

private Q_SLOTS:
    void answered(const Message &answer);
    void unanswered();
    void bytesMoved();
    void answerVanishedFile();

private:
    bool takeContent();
    bool isRunning() const { return !done && !cancelled; }
    void finish(bool answerCame, const Message &answer);

    ClientObject *const client;
    QTimer *const silence;
    Message message;
    const QString server;
    const bool hasContent;
    Message serverAnswer;
    bool reached = false;
    bool done = false;
    bool cancelled = false;
};

#endif
