#ifndef TAVIK_SERVERLIMITS_H
#define TAVIK_SERVERLIMITS_H

#include "net/connection.h"

#include <QString>
#include <QtGlobal>

// How much the server lets clients make it hold, and for how long, as read from the
// server settings file (keys named as the members). A missing key, or one that is not
// a positive whole number, keeps the default.
class ServerLimits
{
public:
    static ServerLimits read(const QString &settingsPath);

    // What each accepted connection is given.
    Connection::Limits connectionLimits() const;
    // How many connections may be open at once when the process may hold
    // openFilesLimit descriptors: some are kept for the files the requests read.
    int connectionCap(qint64 openFilesLimit) const;

    qint64 maximumQueuedOutputBytes = 4 * 1024 * 1024;
    qint64 maximumPendingInputBytes = 64 * 1024 * 1024;
    int outputStallSeconds = 60;
    int stalledFrameSeconds = 30;
    int idleConnectionSeconds = 120;
    int maximumConnections = 4096;
    // The threads that serve connections; 0 (the default) is one for each core.
    int servingThreads = 0;

    int servingThreadCount() const;
};

#endif
