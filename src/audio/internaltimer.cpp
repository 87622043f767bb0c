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
        ++sleepsBegun;
        QThread::msleep(static_cast<unsigned long>(qMax(0, interval.load())));
        QCoreApplication::postEvent(receiver.load(), new QEvent(tickEventType));
    } while (!stopRequested);
}
