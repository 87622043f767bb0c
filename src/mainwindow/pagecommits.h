#ifndef TAVIK_PAGECOMMITS_H
#define TAVIK_PAGECOMMITS_H

#include "net/message.h"

#include <QObject>
#include <QPointer>
#include <QString>

class ClientObject;
class CommitJob;
class CommitWidget;
class LocalStore;
class QWidget;

// The five commits the window offers on a page: save, upload, rename, delete and revert.
// Each runs its dialog, sends what the dialog asks to the page's server as a CommitJob
// and, when the dialog was accepted, tells which page to show next (empty when it was
// cancelled). A dialog that closes ends the job it still waits for: nothing of it is
// sent later.
class PageCommits : public QObject
{
    Q_OBJECT

public:
    // The page a commit works on, on its server, and who commits it.
    struct Page
    {
        QString path;
        QString serverName;
        QString userName;
        bool loggedIn = false;
    };

    PageCommits(LocalStore &cache, ClientObject &client, QWidget *dialogParent);

    // The edited copy is in the cache's temporary file. A level that stays open in the
    // editor gets that copy as its cached page, so that its next save is based on the
    // revision the server now holds.
    bool save(const Page &page, bool levelStaysOpen);
    QString upload(const Page &page);
    QString rename(const Page &page);
    QString remove(const Page &page);
    QString revert(const Page &page, int revision);

Q_SIGNALS:
    void permanentStatusMessage(const QString &status);
    void temporaryStatusMessage(const QString &status);
    // Bytes done of the frame coming or going; see ClientObject.
    void transferProgress(qint64 done, qint64 total);
    void transferEnded();

private:
    bool runDialog(CommitWidget &dialog, const Page &page);
    // Sends a dialog's message to the page's server; a message on the page (delete,
    // rename, revert) names the page.
    void send(const Message &message, CommitWidget &dialog);
    void commitEnded(CommitJob *job, CommitWidget &dialog);
    void dropCommit();

    LocalStore &cache;
    // Whose user the commits carry.
    ClientObject &client;
    QWidget *const dialogParent;
    Page target;
    QPointer<CommitJob> runningCommit;
};

#endif
