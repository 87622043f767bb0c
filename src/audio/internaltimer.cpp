#include "audio/internaltimer.h"

#include <QCoreApplication>
#include <QEvent>

InternalTimer::InternalTimer(QObject *parent) : QThread(parent)
{
}

InternalTimer::~InternalTimer()
{
    stop();
    wait();
}

void InternalTimer::stop()
{
    stopRequested = true;
}

void InternalTimer::run()
{
    // stopRequested is cleared by QuickTimer::start() before the thread starts: clearing
    // it here would lose a stop() that came in before the thread got going.
    do {
        const int sleepMs = qMax(0, interval.load());
        lastSleepMs = sleepMs;
        ++sleepsBegun;
        QThread::msleep(static_cast<unsigned long>(sleepMs));
        QCoreApplication::postEvent(receiver.load(), new QEvent(tickEventType));
    } while (!stopRequested);
}
