#include "audio/quicktimer.h"

#include <QEvent>

QuickTimer::QuickTimer(QObject *parent) : QObject(parent)
{
}

bool QuickTimer::event(QEvent *event)
{
    if (event->type() != InternalTimer::tickEventType)
        return QObject::event(event);
    Q_EMIT timeout();
    event->accept();
    return true;
}

void QuickTimer::start(int msec)
{
    timer.interval = msec;
    timer.receiver = this;
    finishStoppedWorker();
    timer.stopRequested = false;
    timer.start();
}

void QuickTimer::stop()
{
    timer.stop();
}

// A stopped worker may still be in its last sleep; it would take a start() for a
// no-op and then end, leaving the timer stopped. Waiting lasts at most one interval.
void QuickTimer::finishStoppedWorker()
{
    if (timer.stopRequested && timer.isRunning())
        timer.wait();
}
