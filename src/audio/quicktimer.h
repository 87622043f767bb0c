#ifndef TAVIK_QUICKTIMER_H
#define TAVIK_QUICKTIMER_H

#include "audio/internaltimer.h"

#include <QObject>

class QEvent;

// A periodic timer whose ticks come from a worker thread that sleeps for the interval
// and posts one event per tick; each event becomes one timeout() in the timer's own
// thread. Ticks that pile up while that thread is busy are all delivered, none skipped.
class QuickTimer : public QObject
{
    Q_OBJECT

public:
    explicit QuickTimer(QObject *parent = nullptr);

    bool event(QEvent *event) override;

    InternalTimer timer;

Q_SIGNALS:
    void timeout();

public Q_SLOTS:
    // On a running timer only the interval changes, from the next sleep on. Right after a
    // stop() it waits for the stopped worker's last sleep (at most one interval) and
    // starts the worker anew, so that the restart is never lost.
    void start(int msec);
    // Returns at once: the tick of the sleep in progress and queued ticks still arrive.
    void stop();

private:
    void finishStoppedWorker();
};

#endif
