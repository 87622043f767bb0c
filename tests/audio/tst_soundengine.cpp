/*
 * Checks SoundEngine by its exact output: a test loads short WAV files, asks the engine to play
 * them by index, then pulls frames straight from the engine's mixer and compares them with
 * computed values. The WAV files are written once and shared, while the engine is new for each
 * test and data row, so no sound state carries over. Tests that don't call enableSound hear the
 * file's samples unscaled, because the mixer starts at volume 4096; enabling lowers it to 819 and
 * disabling sets it to 0.
 */
#include "audio/audiobuffer.h"
#include "audio/audioout.h"
#include "audio/soundengine.h"
#include "temporaryhome.h"
#include "wavefile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace WaveFile;

using Samples = QList<int>;

namespace {

// Frames in a.wav and c.wav; one pass therefore gives 12 - 2 = 10 frames.
constexpr int soundFrames = 12;
// A pass plays all frames but the last two.
constexpr int passFrames = soundFrames - 2;

// What the mixer gives for the next frameCount frames (left side only).
Samples mixLeft(SoundEngine &engine, int frameCount)
{
    // The mixer counts single samples, not frames, so a stereo request needs room for twice
    // frameCount.
    std::vector<qint16> target(2 * frameCount, 0);
    const int written = engine.audioMixer().fillSamples(target.data(), 2 * frameCount);
    Samples left;
    // The loop ends at what was written, not at what was asked for, so a mixer with nothing to
    // play yields an empty list instead of zeros.
    for (int index = 0; index < written; index += 2)
        left.append(target[index]);
    return left;
}

// The left samples expected from a constant sound: its passes, then zeros up to frameCount. For 3
// passes in 50 frames that is 30 times the value and 20 zeros.
Samples constantPasses(int value, int passes, int frameCount)
{
    Samples samples(passes * passFrames, value);
    samples.resize(frameCount, 0);
    return samples;
}

} // namespace

class TestSoundEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playBeforeLoadingDoesNothing();
    void indexesKeepTheirMeaning_data();
    void indexesKeepTheirMeaning();
    void repeatTimesGivesPasses_data();
    void repeatTimesGivesPasses();
    void endlessSoundPlaysUntilStopped();
    void playingTwiceOverlaps();
    void loadingStopsWhatPlays();
    void stopAllSoundsKeepsTheBuffers();
    void unloadingForgetsEveryIndex();
    void enableSoundSetsVolumeAndOutput();
    void disabledEngineStillQueuesFromTheStart();
    void pauseHoldsEverySoundWhereItIs();
    void enablingOrDisablingEndsAPause_data();
    void enablingOrDisablingEndsAPause();

private:
    QString soundPath(const QString &name) const { return directory.filePath(name); }

    // The audio client library keeps files in the home directory.
    TemporaryHome home;
    QTemporaryDir directory;
    // Created by init and destroyed by cleanup, so it is valid only while a test runs.
    std::unique_ptr<SoundEngine> engine;
};

// a.wav and c.wav hold constant samples of 1000 and 3000; missing.wav does not exist.
void TestSoundEngine::initTestCase()
{
    QVERIFY(directory.isValid());
    QVERIFY(write(soundPath("a.wav"), mono16(Samples(soundFrames, 1000))));
    QVERIFY(write(soundPath("c.wav"), mono16(Samples(soundFrames, 3000))));
    // This file exists and can be opened, but its content is no WAV, unlike missing.wav, which
    // fails on opening.
    QVERIFY(write(soundPath("broken.wav"), "RIFF not a wave"));
    // Each frame has its own value, so a mixed sample tells how far the sound has played.
    QVERIFY(write(soundPath("ramp.wav"), mono16({10, 20, 30, 40, 50, 60, 70, 80, 90, 100})));
}

void TestSoundEngine::init()
{
    engine = std::make_unique<SoundEngine>();
}

void TestSoundEngine::cleanup()
{
    engine.reset();
}

void TestSoundEngine::playBeforeLoadingDoesNothing()
{
    engine->playSound(0, 0);
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
    QCOMPARE(engine->bufferCount(), 0);
}

void TestSoundEngine::indexesKeepTheirMeaning_data()
{
    QTest::addColumn<int>("index");
    // The constant sample value expected, or 0 when the index must not start anything.
    QTest::addColumn<int>("heard");
    QTest::newRow("0 is a.wav") << 0 << 1000;
    QTest::newRow("1 is missing") << 1 << 0;
    QTest::newRow("2 is c.wav") << 2 << 3000;
    QTest::newRow("3 is broken") << 3 << 0;
    QTest::newRow("past the end") << 4 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestSoundEngine::indexesKeepTheirMeaning()
{
    QFETCH(int, index);
    QFETCH(int, heard);
    // Files that fail to load still take a slot, as a null buffer. Without that, c.wav would move
    // from index 2 to 1.
    engine->loadWavFiles({soundPath("a.wav"), soundPath("missing.wav"), soundPath("c.wav"),
                          soundPath("broken.wav")});
    QCOMPARE(engine->bufferCount(), 4);
    QVERIFY(!engine->buffer(1));
    QVERIFY(!engine->buffer(3));
    engine->playSound(index, 0);
    QCOMPARE(engine->audioMixer().sourceCount(), heard ? 1 : 0);
    if (heard)
        QCOMPARE(mixLeft(*engine, 2), Samples(2, heard));
}

void TestSoundEngine::repeatTimesGivesPasses_data()
{
    QTest::addColumn<int>("repeatTimes");
    QTest::addColumn<int>("passes");
    // Both 0 and 1 mean a single pass; from there on the number is the count of passes.
    QTest::newRow("0 plays once") << 0 << 1;
    QTest::newRow("1 plays once") << 1 << 1;
    QTest::newRow("3 plays three times") << 3 << 3;
}

void TestSoundEngine::repeatTimesGivesPasses()
{
    QFETCH(int, repeatTimes);
    QFETCH(int, passes);
    engine->loadWavFiles({soundPath("a.wav")});
    engine->playSound(0, repeatTimes);
    // Fifty frames outlast the longest row, 3 passes of 10, so the zeros at the end prove that no
    // extra pass follows.
    QCOMPARE(mixLeft(*engine, 50), constantPasses(1000, passes, 50));
    // A source that has played its last pass leaves the mixer by itself.
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
}

void TestSoundEngine::endlessSoundPlaysUntilStopped()
{
    engine->loadWavFiles({soundPath("a.wav")});
    engine->playSound(0, -1);
    // A thousand frames are 100 passes, so a gap or click where the loop restarts would show up as
    // a differing sample.
    QCOMPARE(mixLeft(*engine, 1000), Samples(1000, 1000));
    engine->stopAllSounds();
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
    QCOMPARE(mixLeft(*engine, 4), Samples());
}

void TestSoundEngine::playingTwiceOverlaps()
{
    engine->loadWavFiles({soundPath("a.wav"), soundPath("c.wav")});
    engine->playSound(1, 0);
    QCOMPARE(mixLeft(*engine, 4), Samples(4, 3000));
    // A second request for the same index adds a source beside the first and does not restart it.
    engine->playSound(1, 0);
    QCOMPARE(engine->audioMixer().sourceCount(), 2);
    // The first is 4 frames in, the second starts: both sound until the first ends.
    Samples expected = Samples(passFrames - 4, 6000) + Samples(4, 3000);
    // Six frames of 3000 + 3000 and four of 3000 make up the ten frames of the second sound's
    // pass.
    QCOMPARE(mixLeft(*engine, passFrames), expected);
}

void TestSoundEngine::loadingStopsWhatPlays()
{
    engine->loadWavFiles({soundPath("a.wav")});
    engine->playSound(0, -1);
    // Loading replaces the list and does not append to it: index 0 now means c.wav, and the
    // endless a.wav is gone.
    engine->loadWavFiles({soundPath("c.wav")});
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
    QCOMPARE(engine->bufferCount(), 1);
    engine->playSound(0, 0);
    QCOMPARE(mixLeft(*engine, 1), Samples{3000});
}

void TestSoundEngine::stopAllSoundsKeepsTheBuffers()
{
    engine->loadWavFiles({soundPath("a.wav"), soundPath("c.wav")});
    engine->playSound(0, -1);
    engine->playSound(1, -1);
    engine->stopAllSounds();
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
    QCOMPARE(engine->bufferCount(), 2);
    // The index still works without loading again, which is the difference from unloadFiles.
    engine->playSound(1, 0);
    QCOMPARE(mixLeft(*engine, 1), Samples{3000});
}

void TestSoundEngine::unloadingForgetsEveryIndex()
{
    engine->loadWavFiles({soundPath("a.wav")});
    engine->playSound(0, -1);
    engine->unloadFiles();
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
    QCOMPARE(engine->bufferCount(), 0);
    // Index 0 was valid before unloading and must now be ignored like any index out of range.
    engine->playSound(0, 0);
    QCOMPARE(engine->audioMixer().sourceCount(), 0);
}

void TestSoundEngine::enableSoundSetsVolumeAndOutput()
{
    QVERIFY(!engine->audioOut()->isRunning());
    QCOMPARE(engine->audioMixer().volume(), 4096);
    // Each state is set twice, since a repeated call must leave the output and the volume as the
    // first one did.
    for (int time = 0; time < 2; ++time) {
        engine->enableSound(true);
        QVERIFY(engine->audioOut()->isRunning());
        QCOMPARE(engine->audioMixer().volume(), 819);
    }
    for (int time = 0; time < 2; ++time) {
        engine->enableSound(false);
        QVERIFY(!engine->audioOut()->isRunning());
        QCOMPARE(engine->audioMixer().volume(), 0);
    }
}

void TestSoundEngine::disabledEngineStillQueuesFromTheStart()
{
    engine->loadWavFiles({soundPath("c.wav")});
    // Disabling mutes and stops the output, but a play request is still accepted and waits at its
    // first frame.
    engine->enableSound(false);
    engine->playSound(0, 0);
    QCOMPARE(engine->audioMixer().sourceCount(), 1);
    engine->enableSound(true);
    // With the output stopped, the device does not take frames from the mixer before mixLeft reads
    // them. The volume stays at 819.
    engine->audioOut()->setRunning(false);
    // 3000 * 819 >> 12, and the whole pass is still to come.
    QCOMPARE(mixLeft(*engine, soundFrames), constantPasses(599, 1, soundFrames));
}

// The music and an effect stop advancing while paused and go on where they were.
void TestSoundEngine::pauseHoldsEverySoundWhereItIs()
{
    engine->loadWavFiles({soundPath("ramp.wav"), soundPath("a.wav")});
    engine->enableSound(true);
    engine->playSound(0, -1);
    engine->playSound(1, 0);
    // Enabling set the volume to 819; full volume makes the sums exact, as in 10 + 1000 = 1010.
    engine->audioMixer().setAbsoluteVolume(1.0f);
    QCOMPARE(mixLeft(*engine, 3), Samples({1010, 1020, 1030}));

    engine->setPaused(true);
    QVERIFY(engine->isPaused());
    QVERIFY(engine->audioOut()->isPaused());
    // Pausing is separate from running: the output still counts as running while it is held.
    QVERIFY(engine->audioOut()->isRunning());
    // A paused mixer writes no samples at all, not even zeros, and keeps both sources.
    QCOMPARE(mixLeft(*engine, 3), Samples());
    QCOMPARE(engine->audioMixer().sourceCount(), 2);

    engine->setPaused(false);
    QVERIFY(!engine->isPaused());
    QVERIFY(!engine->audioOut()->isPaused());
    // The ramp goes on at 40. Had the sounds advanced during the paused request, the first value
    // would be 1070.
    QCOMPARE(mixLeft(*engine, 3), Samples({1040, 1050, 1060}));
}

void TestSoundEngine::enablingOrDisablingEndsAPause_data()
{
    QTest::addColumn<bool>("enable");
    QTest::newRow("enable") << true;
    QTest::newRow("disable") << false;
}

// A pause belongs to one use of the engine: the next one starts unpaused.
void TestSoundEngine::enablingOrDisablingEndsAPause()
{
    QFETCH(bool, enable);
    engine->loadWavFiles({soundPath("c.wav")});
    engine->enableSound(true);
    engine->setPaused(true);
    // The engine is already enabled here, so the "enable" row shows that even a repeated
    // enableSound(true) lifts the pause.
    engine->enableSound(enable);
    QVERIFY(!engine->isPaused());
    QVERIFY(!engine->audioOut()->isPaused());
    QCOMPARE(engine->audioOut()->isRunning(), enable);
    engine->playSound(0, 0);
    // Only the number of frames is compared, because the volume, and with it the value, differs
    // between the rows.
    QCOMPARE(mixLeft(*engine, 1).size(), 1);
}

QTEST_GUILESS_MAIN(TestSoundEngine)
#include "tst_soundengine.moc"
