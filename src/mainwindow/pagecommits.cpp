#include "mainwindow/pagecommits.h"

#include "client/clientobject.h"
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
    connect(&dialog, &CommitWidget::askCommit, this, &PageCommits::send);
    connect(&client, &ClientObject::networkMessage, &dialog, &CommitWidget::networkMessage);
    dialog.setUserOnServer(page.userName, page.serverName);
    return dialog.exec() == QDialog::Accepted;
}

void PageCommits::send(const Message &message)
{
    Message commit = message;
    if (commit.type == Message::deleteFile || commit.type == Message::renameFile
        || commit.type == Message::revertFile)
        commit.fileName = target.path;
    if (!commit.fileName.isEmpty())
        commit.fileName.remove(QLatin1Char(' '));
    client.addMessageAndConnect(commit, target.serverName);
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
    const QString trashed = dialog.trashedPage();
    return trashed.isEmpty() ? trashName(page.path, 1) : trashed;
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
