#include "audio/audioout.h"
#include "audio/soundengine.h"
#include "temporaryhome.h"
#include "wavefile.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

// Plays a tone through the sound engine into PulseAudio's null sink "tavik_null" and
// records the sink's monitor with parec. scripts/start-audio starts such a server.
namespace {

constexpr int rate = 22050;
constexpr double toneFrequency = 441.0;
constexpr int tonePeak = 16000;
// The tone after the mixer volume of 0.2 (819 / 4096).
constexpr int heardPeak = tonePeak * 819 / 4096;
constexpr int onsetThreshold = heardPeak / 4;
constexpr int silenceThreshold = 16;
constexpr int waitMs = 15000;
const QString sinkName = QStringLiteral("tavik_null");

QString runPactl(const QStringList &arguments, bool *ok)
{
    QProcess pactl;
    pactl.start("pactl", arguments);
    *ok = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit
          && pactl.exitCode() == 0;
    return QString::fromLocal8Bit(pactl.readAllStandardOutput());
}

// Empty when the null sink can be played to and recorded; else why not.
QString unavailableReason()
{
    bool ok = false;
    runPactl({"info"}, &ok);
    if (!ok)
        return "no PulseAudio server reachable (pactl info failed); scripts/start-audio starts one";
    const QString sinks = runPactl({"list", "short", "sinks"}, &ok);
    if (!ok || !sinks.contains(sinkName))
        return "the PulseAudio server has no sink " + sinkName + "; scripts/start-audio makes one";
    if (QMediaDevices::defaultAudioOutput().id() != sinkName.toUtf8())
        return "the default audio output is not " + sinkName
               + ", so the tone would not be recorded";
    return QString();
}

struct Level
{
    double rms = 0;
    int peak = 0;
    int zeroCrossings = 0;
};

} // namespace

class TestRealSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void toneIsHeardAndStopsWithStopAllSounds();
    void pauseSilencesTheToneAndResumeBringsItBack();

private:
    void startRecording();
    int recordedFrames() const { return int(recording.size() / 4); }
    qint16 sample(int frame, int channel) const;
    // The first frame from `from` on whose left sample exceeds the threshold, or -1.
    int firstLoudFrame(int from) const;
    // The length of the silent stretch that ends the recording, from `from` on.
    int trailingSilence(int from) const;
    int firstSilentFrameOfTrailingStretch(int from) const;
    Level levelOf(int from, int frames, int channel) const;

    // The audio client library keeps files in the home directory.
    TemporaryHome home;
    QTemporaryDir directory;
    std::unique_ptr<QProcess> recorder;
    QByteArray recording;
};

void TestRealSound::initTestCase()
{
    const QString reason = unavailableReason();
    if (reason.isEmpty())
        return;
    // Under CI the server is started by the test script: its absence is a failure there.
    if (qEnvironmentVariableIsSet("CI"))
        QFAIL(qPrintable(reason));
    QSKIP(qPrintable(reason));
}

void TestRealSound::cleanup()
{
    if (recorder) {
        recorder->kill();
        recorder->waitForFinished(5000);
        recorder.reset();
    }
}

void TestRealSound::startRecording()
{
    recorder = std::make_unique<QProcess>();
    connect(recorder.get(), &QProcess::readyReadStandardOutput, this,
            [this] { recording += recorder->readAllStandardOutput(); });
    recorder->start("parec", {"-d", sinkName + ".monitor", "--raw", "--format=s16le",
                              "--rate=" + QString::number(rate), "--channels=2",
                              "--latency-msec=20"});
    QVERIFY2(recorder->waitForStarted(5000), qPrintable(recorder->errorString()));
}

qint16 TestRealSound::sample(int frame, int channel) const
{
    return qFromLittleEndian<qint16>(recording.constData() + 4 * frame + 2 * channel);
}

int TestRealSound::firstLoudFrame(int from) const
{
    for (int frame = from; frame < recordedFrames(); ++frame) {
        if (std::abs(sample(frame, 0)) > onsetThreshold)
            return frame;
    }
    return -1;
}

int TestRealSound::firstSilentFrameOfTrailingStretch(int from) const
{
    int frame = recordedFrames();
    while (frame > from && std::abs(sample(frame - 1, 0)) <= silenceThreshold
           && std::abs(sample(frame - 1, 1)) <= silenceThreshold)
        --frame;
    return frame;
}

int TestRealSound::trailingSilence(int from) const
{
    return recordedFrames() - firstSilentFrameOfTrailingStretch(from);
}

Level TestRealSound::levelOf(int from, int frames, int channel) const
{
    Level level;
    double sum = 0;
    for (int frame = from; frame < from + frames; ++frame) {
        const int value = sample(frame, channel);
        sum += double(value) * value;
        level.peak = qMax(level.peak, std::abs(value));
        if (frame > from && (value >= 0) != (sample(frame - 1, channel) >= 0))
            ++level.zeroCrossings;
    }
    level.rms = std::sqrt(sum / frames);
    return level;
}

void TestRealSound::toneIsHeardAndStopsWithStopAllSounds()
{
    QVERIFY(directory.isValid());
    // 441 whole periods plus the two frames a pass never starts from: the loop is seamless.
    const QString tonePath = directory.filePath("tone.wav");
    QVERIFY(WaveFile::write(tonePath, WaveFile::sine16(rate + 2, toneFrequency, tonePeak)));

    startRecording();
    QTRY_VERIFY_WITH_TIMEOUT(recordedFrames() > rate / 10, waitMs);
    const int silentStart = recordedFrames();
    QCOMPARE(firstLoudFrame(0), -1);

    SoundEngine engine;
    QVERIFY(engine.audioOut()->audioSink());
    engine.loadWavFiles({tonePath});
    engine.enableSound(true);
    engine.playSound(0, -1);

    const int analysed = rate / 2;
    const int settle = rate / 5;
    QTRY_VERIFY_WITH_TIMEOUT(firstLoudFrame(silentStart) >= 0
                                 && recordedFrames() > firstLoudFrame(silentStart) + settle + analysed,
                             waitMs);
    const int from = firstLoudFrame(silentStart) + settle;
    for (int channel = 0; channel < 2; ++channel) {
        const Level level = levelOf(from, analysed, channel);
        const QByteArray description = QString("channel %1: rms %2, peak %3, %4 zero crossings")
                                           .arg(channel)
                                           .arg(level.rms)
                                           .arg(level.peak)
                                           .arg(level.zeroCrossings)
                                           .toUtf8();
        qInfo("%s", description.constData());
        // A sine's rms is its peak over the square root of two.
        const double expectedRms = heardPeak / std::sqrt(2.0);
        QVERIFY2(std::abs(level.rms - expectedRms) < 0.05 * expectedRms, description);
        QVERIFY2(level.peak < 1.1 * heardPeak, description);
        // Two crossings per period: 441 in half a second.
        QVERIFY2(std::abs(level.zeroCrossings - 441) <= 10, description);
    }

    const int stopFrame = recordedFrames();
    engine.stopAllSounds();
    QCOMPARE(engine.audioMixer().sourceCount(), 0);
    // What the device had buffered still plays (at most 0.37 s), then silence for good.
    QTRY_VERIFY_WITH_TIMEOUT(trailingSilence(stopFrame) > rate / 2, waitMs);
    const int silenceFrom = firstSilentFrameOfTrailingStretch(stopFrame);
    QVERIFY2(silenceFrom - stopFrame < rate,
             qPrintable(QString("silence came %1 frames after the stop").arg(silenceFrom - stopFrame)));
    QVERIFY(silenceFrom > stopFrame);
    qInfo("silence %d frames after the stop", silenceFrom - stopFrame);
    engine.enableSound(false);
}

// A pause holds the device at once (no buffered tail plays on), and resuming plays the
// tone again without a new play request.
void TestRealSound::pauseSilencesTheToneAndResumeBringsItBack()
{
    QVERIFY(directory.isValid());
    const QString tonePath = directory.filePath("tone.wav");
    QVERIFY(WaveFile::write(tonePath, WaveFile::sine16(rate + 2, toneFrequency, tonePeak)));

    startRecording();
    QTRY_VERIFY_WITH_TIMEOUT(recordedFrames() > rate / 10, waitMs);
    const int silentStart = recordedFrames();

    SoundEngine engine;
    QVERIFY(engine.audioOut()->audioSink());
    engine.loadWavFiles({tonePath});
    engine.enableSound(true);
    engine.playSound(0, -1);
    QTRY_VERIFY_WITH_TIMEOUT(firstLoudFrame(silentStart) >= 0
                                 && recordedFrames() > firstLoudFrame(silentStart) + rate / 2,
                             waitMs);

    const int pauseFrame = recordedFrames();
    engine.setPaused(true);
    QTRY_VERIFY_WITH_TIMEOUT(trailingSilence(pauseFrame) > rate / 2, waitMs);
    const int silenceFrom = firstSilentFrameOfTrailingStretch(pauseFrame);
    qInfo("silence %d frames after the pause", silenceFrom - pauseFrame);
    // Far less than the device's buffer of about 0.37 s would take to play out.
    QVERIFY2(silenceFrom - pauseFrame < rate / 10,
             qPrintable(QString("silence came %1 frames after the pause").arg(silenceFrom - pauseFrame)));
    QCOMPARE(engine.audioMixer().sourceCount(), 1);

    const int resumeFrame = recordedFrames();
    engine.setPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(firstLoudFrame(resumeFrame) >= 0
                                 && recordedFrames() > firstLoudFrame(resumeFrame) + rate / 2,
                             waitMs);
    const Level level = levelOf(firstLoudFrame(resumeFrame) + rate / 5, rate / 4, 0);
    const double expectedRms = heardPeak / std::sqrt(2.0);
    QVERIFY2(std::abs(level.rms - expectedRms) < 0.05 * expectedRms,
             qPrintable(QString("rms %1 after resuming").arg(level.rms)));
    engine.stopAllSounds();
    engine.enableSound(false);
}

QTEST_GUILESS_MAIN(TestRealSound)
#include "tst_realsound.moc"
