#include "audio/audioout.h"
#include "audio/quicktimer.h"
#include "audio/soundengine.h"
#include "temporaryhome.h"
#include "wavefile.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// A machine without any audio output: the engine is silent and nothing fails.
class TestNoDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void engineWithoutDeviceIsSilent();
};

void TestNoDevice::initTestCase()
{
    QVERIFY(QMediaDevices::defaultAudioOutput().isNull());
}

void TestNoDevice::engineWithoutDeviceIsSilent()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath("a.wav");
    QVERIFY(WaveFile::write(path, WaveFile::mono16(QList<int>(100, 1000))));

    SoundEngine engine;
    QVERIFY(!engine.audioOut()->audioSink());
    engine.loadWavFiles({path});
    engine.enableSound(true);
    engine.playSound(0, 0);
    QVERIFY(engine.audioOut()->isRunning());

    // Ticks come and go without a device to feed; the sound is not consumed.
    QuickTimer observer;
    QSignalSpy ticks(&observer, &QuickTimer::timeout);
    observer.start(1);
    QTRY_VERIFY(ticks.count() >= 20);
    observer.stop();
    engine.audioOut()->tick();
    QCOMPARE(engine.audioMixer().sourceCount(), 1);

    engine.enableSound(false);
    QVERIFY(!engine.audioOut()->isRunning());
}

int main(int argc, char *argv[])
{
    // Points the audio client at a server that is not there, before anything looks, and
    // keeps what it writes away from the real home and runtime directories.
    const TemporaryHome home;
    const QTemporaryDir runtimeDirectory;
    qputenv("XDG_RUNTIME_DIR", runtimeDirectory.path().toLocal8Bit());
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavik/no-server");
    QCoreApplication application(argc, argv);
    TestNoDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodevice.moc"
