#ifndef TAVIK_INTERNALTIMER_H
#define TAVIK_INTERNALTIMER_H

#include <QEvent>
#include <QThread>

#include <atomic>

// The worker of a QuickTimer: sleeps for the interval, then posts one tick event
// (a plain QEvent of type tickEventType) to the receiver, until asked to stop.
// The fields are shared with the owning thread without a lock; they are atomic so
// that the hand-over is well defined, never so that anyone waits on them.
class InternalTimer : public QThread
{
    Q_OBJECT

public:
    static constexpr QEvent::Type tickEventType = QEvent::User;

    explicit InternalTimer(QObject *parent = nullptr);
    // Stops the worker and waits for it, so that no tick is posted afterwards.
    ~InternalTimer() override;

    void stop();

    std::atomic<int> interval{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<QObject *> receiver{nullptr};
    // Counts the sleeps the worker has begun; lets a caller know which sleep an
    // interval change can still reach.
    std::atomic<int> sleepsBegun{0};
    // The interval the last sleep begun was for: tells which interval a sleep took.
    std::atomic<int> lastSleepMs{0};

protected:
    void run() override;
};

#endif
