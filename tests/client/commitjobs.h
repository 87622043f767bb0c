#ifndef TAVIK_COMMITJOBS_H
#define TAVIK_COMMITJOBS_H

#include "client/commitjob.h"
#include "client/commitwidget.h"

#include <QString>

#include <functional>

// Sends every commit the dialog asks as a CommitJob of its own, carrying the user when one
// is given, and hands the dialog what came of it, as the main window does. prepare may
// change each message first; started, if given, sees each job before it starts.
inline void sendAsCommitJobs(CommitWidget &dialog, LocalStore &cache, const QString &serverName,
                             const QString &user, const QString &password,
                             const std::function<void(Message &)> &prepare,
                             const std::function<void(CommitJob *)> &started = {})
{
    QObject::connect(&dialog, &CommitWidget::askCommit, &dialog,
                     [&dialog, &cache, serverName, user, password, prepare, started](Message message) {
                         prepare(message);
                         auto *job = new CommitJob(cache, message, serverName, &dialog);
                         if (!user.isEmpty())
                             job->setUser(user, password);
                         if (started)
                             started(job);
                         QObject::connect(job, &CommitJob::result, &dialog, [&dialog](CommitJob *ended) {
                             ended->deleteLater();
                             if (ended->reachedServer())
                                 dialog.networkMessage(ended->answer());
                             else
                                 dialog.serverUnreachable();
                         });
                         job->start();
                     });
}

#endif
