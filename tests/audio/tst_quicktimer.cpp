#include "audio/quicktimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int waitMs = 5000;

// Waits until spy has recorded at least count signals.
bool waitForCount(QSignalSpy &spy, int count)
{
    while (spy.count() < count) {
        if (!spy.wait(waitMs))
            return false;
    }
    return true;
}

} // namespace

class TestQuickTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTickComesNoEarlierThanInterval_data();
    void firstTickComesNoEarlierThanInterval();
    void ticksArriveInOwnerThread();
    void onlyUserEventsAreTicks_data();
    void onlyUserEventsAreTicks();
    void stopLetsTheSleepInProgressEndInOneTick();
    void stopEndsTheWorker();
    void restartRightAfterStopKeepsTicking();
    void startOnRunningTimerAppliesIntervalFromNextSleep();
    void busyReceiverGetsEveryTickBackToBack();
    void destructionStopsAndJoinsTheWorker();
};

void TestQuickTimer::firstTickComesNoEarlierThanInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("1 ms") << 1;
    QTest::newRow("10 ms") << 10;
    QTest::newRow("50 ms") << 50;
}

void TestQuickTimer::firstTickComesNoEarlierThanInterval()
{
    QFETCH(int, interval);
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    timer.start(interval);
    QVERIFY(ticks.wait(waitMs));
    QVERIFY2(clock.elapsed() >= interval, qPrintable(QString::number(clock.elapsed())));
    timer.stop();
}

void TestQuickTimer::ticksArriveInOwnerThread()
{
    QuickTimer timer;
    int ticks = 0;
    int ticksElsewhere = 0;
    connect(&timer, &QuickTimer::timeout, this, [&] {
        ++ticks;
        if (QThread::currentThread() != thread())
            ++ticksElsewhere;
    });
    timer.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, waitMs);
    timer.stop();
    QCOMPARE(ticksElsewhere, 0);
}

void TestQuickTimer::onlyUserEventsAreTicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expectedTicks");
    QTest::newRow("User") << 1000 << 1;
    QTest::newRow("User + 1") << 1001 << 0;
    QTest::newRow("Timer") << int(QEvent::Timer) << 0;
}

void TestQuickTimer::onlyUserEventsAreTicks()
{
    QFETCH(int, type);
    QFETCH(int, expectedTicks);
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    QEvent event(static_cast<QEvent::Type>(type));
    event.ignore();
    const bool handled = timer.event(&event);
    QCOMPARE(ticks.count(), expectedTicks);
    if (expectedTicks == 1) {
        QVERIFY(handled);
        QVERIFY(event.isAccepted());
    }
}

// A stop() before the worker even got going must still be honoured.
void TestQuickTimer::stopLetsTheSleepInProgressEndInOneTick()
{
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    timer.start(30);
    timer.stop();
    QVERIFY(timer.timer.wait(waitMs));
    QCoreApplication::processEvents();
    QCOMPARE(ticks.count(), 1);
}

void TestQuickTimer::stopEndsTheWorker()
{
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    timer.start(5);
    QVERIFY(waitForCount(ticks, 3));
    QCoreApplication::processEvents();
    const int ticksAtStop = ticks.count();
    timer.stop();
    QVERIFY(timer.timer.wait(waitMs));
    QCoreApplication::processEvents();
    // The tick of the sleep in progress, and one that may have been queued meanwhile.
    QVERIFY2(ticks.count() - ticksAtStop <= 2, qPrintable(QString::number(ticks.count())));
    const int ticksAfterStop = ticks.count();
    QVERIFY(!ticks.wait(50));
    QCOMPARE(ticks.count(), ticksAfterStop);
}

void TestQuickTimer::restartRightAfterStopKeepsTicking()
{
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    timer.start(20);
    QVERIFY(waitForCount(ticks, 1));
    timer.stop();
    timer.start(20);
    const int ticksAtRestart = ticks.count();
    // Far more ticks than the one last tick of a stopped worker.
    QVERIFY(waitForCount(ticks, ticksAtRestart + 5));
    QVERIFY(timer.timer.isRunning());
    timer.stop();
}

void TestQuickTimer::startOnRunningTimerAppliesIntervalFromNextSleep()
{
    // Margins are wide so that a loaded machine, which delivers ticks late, still
    // tells a sleep that was cut short from one that was not.
    QuickTimer timer;
    QSignalSpy ticks(&timer, &QuickTimer::timeout);
    QElapsedTimer sinceStart;
    sinceStart.start();
    timer.start(1000);
    QVERIFY(ticks.wait(waitMs));
    // The worker posts the first tick before it begins its second sleep; changing the
    // interval in between would rightly shorten that sleep, so wait until it has begun.
    QTRY_COMPARE_WITH_TIMEOUT(timer.timer.sleepsBegun.load(), 2, waitMs);
    timer.start(5);
    QVERIFY(ticks.wait(waitMs));
    // Two whole sleeps of 1000 ms come before the second tick; a sleep cut short by the
    // new start would bring it about a second earlier. Timed from the first start, so
    // that a first tick delivered late cannot make the second look early.
    QVERIFY2(sinceStart.elapsed() >= 1900, qPrintable(QString::number(sinceStart.elapsed())));
    // The sleeps after it are of the new interval.
    QVERIFY(waitForCount(ticks, 4));
    QVERIFY(timer.timer.sleepsBegun.load() >= 4);
    QCOMPARE(timer.timer.lastSleepMs.load(), 5);
    timer.stop();
}

void TestQuickTimer::busyReceiverGetsEveryTickBackToBack()
{
    QuickTimer timer;
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    bool blocked = false;
    connect(&timer, &QuickTimer::timeout, this, [&] {
        arrivals.append(clock.nsecsElapsed());
        if (!blocked && arrivals.size() == 3) {
            blocked = true;
            // The receiver's thread is busy: the ticks queue up meanwhile.
            QThread::msleep(100);
        }
    });
    timer.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(arrivals.size() >= 20, waitMs);
    timer.stop();
    int backToBack = 0;
    // Tick 4 comes when the receiver is back; those queued behind it follow at once.
    for (int index = 4; index < arrivals.size() && arrivals.at(index) - arrivals.at(index - 1) < 2000000;
         ++index)
        ++backToBack;
    // About ten were queued; a loaded machine sleeps longer than asked, so fewer may be.
    QVERIFY2(backToBack >= 3, qPrintable(QString::number(backToBack)));
    QVERIFY2(backToBack <= 11, qPrintable(QString::number(backToBack)));
}

void TestQuickTimer::destructionStopsAndJoinsTheWorker()
{
    auto timer = std::make_unique<QuickTimer>();
    QSignalSpy ticks(timer.get(), &QuickTimer::timeout);
    QSignalSpy workerFinished(&timer->timer, &QThread::finished);
    timer->start(5);
    QVERIFY(waitForCount(ticks, 2));
    timer.reset();
    QCOMPARE(workerFinished.count(), 1);
    // Nothing is left to arrive for the destroyed timer.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestQuickTimer)
#include "tst_quicktimer.moc"
