/*
 * Runs a commit dialog modally and turns the message it asks for into a network job. A public
 * method prepares the dialog, runDialog keeps the page in target and blocks in exec, send starts a
 * job on that page, and commitEnded hands the answer back to the dialog. runningCommit is the one
 * job whose result still counts; a new message or the end of the dialog cancels it.
 */
#include "mainwindow/pagecommits.h"

#include "client/clientobject.h"
#include "client/commitjob.h"
#include "client/commitwidget.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QLineEdit>

PageCommits::PageCommits(LocalStore &cache, ClientObject &client, QWidget *dialogParent)
    : QObject(dialogParent), cache(cache), client(client), dialogParent(dialogParent)
{
}

bool PageCommits::runDialog(CommitWidget &dialog, const Page &page)
{
    target = page;
    connect(&dialog, &CommitWidget::askCommit, this,
            [this, &dialog](const Message &message) { send(message, dialog); });
    dialog.setUserOnServer(page.userName, page.serverName);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The job's result handler holds a reference to the dialog, a local of the calling method.
    // Dropping the job before returning keeps a late answer from reaching a destroyed dialog.
    dropCommit();
    return accepted;
}

void PageCommits::send(const Message &message, CommitWidget &dialog)
{
    Message commit = message;
    if (commit.type == Message::deleteFile || commit.type == Message::renameFile
        || commit.type == Message::revertFile)
        commit.fileName = target.path;
    if (!commit.fileName.isEmpty())
        commit.fileName = storedPageName(commit.fileName);
    dropCommit();
    auto *job = new CommitJob(cache, commit, target.serverName, this);
    if (client.isUserSet())
        job->setUser(client.userName(), client.password());
    connect(job, &CommitJob::result, this, [this, &dialog](CommitJob *ended) { commitEnded(ended, dialog); });
    connect(job, &CommitJob::permanentStatusMessage, this, &PageCommits::permanentStatusMessage);
    connect(job, &CommitJob::temporaryStatusMessage, this, &PageCommits::temporaryStatusMessage);
    connect(job, &CommitJob::transferProgress, this, &PageCommits::transferProgress);
    connect(job, &CommitJob::transferEnded, this, &PageCommits::transferEnded);
    runningCommit = job;
    job->start();
}

void PageCommits::commitEnded(CommitJob *job, CommitWidget &dialog)
{
    // The job is still emitting its signal here, so it may only be deleted from the event loop.
    job->deleteLater();
    if (job != runningCommit)
        return;
    runningCommit = nullptr;
    if (job->reachedServer()) {
        dialog.networkMessage(job->answer());
        return;
    }
    Q_EMIT temporaryStatusMessage(tr("The server could not be reached."));
    dialog.serverUnreachable();
}

void PageCommits::dropCommit()
{
    if (!runningCommit)
        return;
    // The signals are cut before the cancel, so that nothing the job emits while it closes comes
    // back here. This also cuts its transferEnded, which is why that signal is emitted by hand
    // below.
    QObject::disconnect(runningCommit, nullptr, this, nullptr);
    runningCommit->cancel();
    runningCommit->deleteLater();
    runningCommit = nullptr;
    Q_EMIT transferEnded();
}

bool PageCommits::save(const Page &page, bool levelStaysOpen)
{
    CommitWidget dialog(cache, dialogParent);
    dialog.setDialogType(CommitWidget::saveDialog, page.loggedIn);
    dialog.setTargetFile(page.path);
    if (!runDialog(dialog, page))
        return false;
    if (levelStaysOpen)
        copyFileAtomically(cache.temporaryFilePath(), cache.localPath(page.path, CreatePath));
    return true;
}

QString PageCommits::upload(const Page &page)
{
    CommitWidget dialog(cache, dialogParent);
    dialog.setDialogType(CommitWidget::uploadDialog, page.loggedIn);
    if (!runDialog(dialog, page))
        return QString();
    // The dialog is still alive after exec, so its name field can be read. The page to show next
    // is the typed name with the meta suffix, not the uploaded file itself.
    return dialog.targetNameEdit->text() + PageNames::metaSuffix;
}

QString PageCommits::rename(const Page &page)
{
    CommitWidget dialog(cache, dialogParent);
    dialog.setDialogType(CommitWidget::renameDialog, page.loggedIn);
    if (!runDialog(dialog, page))
        return QString();
    return spacesToUnderscores(dialog.targetNameEdit->text());
}

QString PageCommits::remove(const Page &page)
{
    CommitWidget dialog(cache, dialogParent);
    dialog.setDialogType(CommitWidget::deleteDialog, page.loggedIn);
    if (!runDialog(dialog, page))
        return QString();
    return trashName(page.path, 1);
}

QString PageCommits::revert(const Page &page, int revision)
{
    CommitWidget dialog(cache, dialogParent);
    dialog.message.revision = qint16(revision);
    dialog.setDialogType(CommitWidget::revertDialog, page.loggedIn);
    if (!runDialog(dialog, page))
        return QString();
    return page.path;
}
