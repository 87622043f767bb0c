/*
 * Plays small wave buffers through a play instance and checks the exact samples, the position and
 * the finished state. An instance steps through its buffer by an increment in 12-bit fixed point
 * (4096 is one frame), interpolates between neighbouring frames, scales by a left and a right
 * volume and writes interleaved stereo. A pass ends two frames before the end of the data; the
 * loop count then decides between another pass and finishing, which emits a signal once and makes
 * the instance disposable by default. fill() pulls the samples and side() separates the channels
 * for comparison. Buffers are created before the instances that play them and outlive them.
 */
#include "audio/audiobuffer.h"
#include "audio/audiobufferplayinstance.h"
#include "wavefile.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using GE::AudioBuffer;
using GE::AudioBufferPlayInstance;
using namespace WaveFile;

using Samples = QList<int>;

namespace {

std::unique_ptr<AudioBuffer> parse(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return std::unique_ptr<AudioBuffer>(AudioBuffer::fromWaveDevice(&device));
}

// Fills sampleCount samples and returns those written.
Samples fill(AudioBufferPlayInstance &instance, int sampleCount)
{
    // The spare room keeps a small overrun inside the vector instead of letting it corrupt memory.
    std::vector<qint16> target(sampleCount + 8, qint16(0x5a5a));
    const int written = instance.fillSamples(target.data(), sampleCount);
    Samples samples;
    // Just the written samples are returned, so the size of the result is the return value of
    // fillSamples().
    for (int index = 0; index < written; ++index)
        samples.append(target[index]);
    return samples;
}

// The left (or right) samples of interleaved stereo.
Samples side(const Samples &samples, int channel)
{
    Samples result;
    // Channel 0 takes indexes 0, 2, 4 and channel 1 takes 1, 3, 5.
    for (int index = channel; index < samples.size(); index += 2)
        result.append(samples.at(index));
    return result;
}

Samples repeated(const Samples &samples, int times)
{
    Samples result;
    for (int time = 0; time < times; ++time)
        result += samples;
    return result;
}

// 8 frames of 16-bit mono; with the last two frames never starting an interval, a pass
// at speed 1.0 plays 6 of them.
const Samples ramp = {100, 200, 300, 400, 500, 600, 700, 800};
const Samples rampPass = {100, 200, 300, 400, 500, 600};

} // namespace

class TestPlayInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void incrementFollowsRateAndSpeed_data();
    void incrementFollowsRateAndSpeed();
    void setSpeedWithoutBufferChangesNothing();
    void volumesAreTwelveBitFixedPoint_data();
    void volumesAreTwelveBitFixedPoint();
    void playBufferSetsWhatItNames();
    void rendering_data();
    void rendering();
    void loopCountGivesPasses_data();
    void loopCountGivesPasses();
    void endlessLoopRepeatsAcrossFills();
    void passEndIsJudgedOnWholeFrames();
    void wholeFrameStepsDoNotDependOnFillSize_data();
    void wholeFrameStepsDoNotDependOnFillSize();
    void tooShortBufferFinishesAtOnce_data();
    void tooShortBufferFinishesAtOnce();
    void fillThatCannotMoveForwardStops_data();
    void fillThatCannotMoveForwardStops();
    void oddSampleCountFillsWholeFrames();
    void stopFinishesAndMayDispose();
    void formatWithoutReaderRendersNothing();
    void positionBeyondTwentyBitsOfFrames();
};

void TestPlayInstance::incrementFollowsRateAndSpeed_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("increment");
    // The increment is 4096 * rate / 22050 * speed, so 22050 is the rate at which one source frame
    // makes one output frame.
    QTest::newRow("22050 at 1.0") << 22050 << 1.0f << 4096;
    QTest::newRow("44100 at 1.0") << 44100 << 1.0f << 8192;
    QTest::newRow("11025 at 1.0") << 11025 << 1.0f << 2048;
    // 4096 * 48000 / 22050 is 8916.46; the fraction is dropped.
    QTest::newRow("48000 truncates") << 48000 << 1.0f << 8916;
    QTest::newRow("22050 at 0.5") << 22050 << 0.5f << 2048;
    QTest::newRow("22050 at 1.5") << 22050 << 1.5f << 6144;
    QTest::newRow("negative truncates toward zero") << 48000 << -1.0f << -8916;
}

void TestPlayInstance::incrementFollowsRateAndSpeed()
{
    QFETCH(int, rate);
    QFETCH(float, speed);
    QFETCH(int, increment);
    const auto buffer = parse(mono16(ramp, rate));
    AudioBufferPlayInstance instance(buffer.get());
    // The constructor already sets the increment for speed 1.0 from the rate of the buffer.
    QCOMPARE(instance.increment(), 4096 * rate / 22050);
    instance.setSpeed(speed);
    QCOMPARE(instance.increment(), increment);
}

void TestPlayInstance::setSpeedWithoutBufferChangesNothing()
{
    AudioBufferPlayInstance instance;
    instance.setSpeed(2.0f);
    // The increment needs the rate of a buffer, so without one the speed has nothing to act on and
    // the increment stays 0.
    QCOMPARE(instance.increment(), 0);
    QVERIFY(!instance.buffer());
    // A null target is fine because an instance without a buffer returns before writing.
    QCOMPARE(instance.fillSamples(nullptr, 100), 0);
}

void TestPlayInstance::volumesAreTwelveBitFixedPoint_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<int>("fixed");
    QTest::newRow("1.0") << 1.0f << 4096;
    QTest::newRow("0.2 truncates") << 0.2f << 819;
    // -819.2 becomes -819. The conversion truncates, unlike the shift that scales samples, which
    // rounds down.
    QTest::newRow("-0.2 toward zero") << -0.2f << -819;
    QTest::newRow("2.0") << 2.0f << 8192;
    QTest::newRow("0") << 0.0f << 0;
}

void TestPlayInstance::volumesAreTwelveBitFixedPoint()
{
    QFETCH(float, volume);
    QFETCH(int, fixed);
    AudioBufferPlayInstance instance;
    QCOMPARE(instance.leftVolume(), 4096);
    QCOMPARE(instance.rightVolume(), 4096);
    instance.setLeftVolume(volume);
    QCOMPARE(instance.leftVolume(), fixed);
    // Checked between the two setters to show that the left one leaves the right side alone.
    QCOMPARE(instance.rightVolume(), 4096);
    instance.setRightVolume(volume);
    QCOMPARE(instance.rightVolume(), fixed);
}

void TestPlayInstance::playBufferSetsWhatItNames()
{
    const auto slow = parse(mono16(ramp, 11025));
    const auto fast = parse(mono16(ramp, 44100));
    AudioBufferPlayInstance instance(slow.get());
    // Two frames are played first so that the position is no longer 0 and the rewind below can be
    // seen.
    QCOMPARE(fill(instance, 4).size(), 4);
    instance.setLeftVolume(0.5f);

    // The short form keeps volumes and increment, and rewinds.
    instance.playBuffer(fast.get(), 3);
    QCOMPARE(instance.buffer(), fast.get());
    QCOMPARE(instance.loopCount(), 3);
    QCOMPARE(instance.position(), qint64(0));
    // Still the increment of the slow buffer; worked out anew for 44100 it would be 8192.
    QCOMPARE(instance.increment(), 2048);
    QCOMPARE(instance.leftVolume(), 2048);

    // The long form sets both volumes to 0.25 * 4096 = 1024, takes the rate of the buffer into
    // account (8192 * 2.0 = 16384) and puts the loop count back from 3 to 0.
    instance.playBuffer(fast.get(), 0.25f, 2.0f);
    QCOMPARE(instance.leftVolume(), 1024);
    QCOMPARE(instance.rightVolume(), 1024);
    QCOMPARE(instance.increment(), 16384);
    QCOMPARE(instance.loopCount(), 0);
    QCOMPARE(instance.position(), qint64(0));
}

// Each row lists what one pass gives on each side. The data holds two frames more than are
// started, so trailing values such as the 7 and 0 below are not heard at full volume as frames of
// their own.
void TestPlayInstance::rendering_data()
{
    QTest::addColumn<QByteArray>("wave");
    QTest::addColumn<float>("leftVolume");
    QTest::addColumn<float>("rightVolume");
    QTest::addColumn<Samples>("left");
    QTest::addColumn<Samples>("right");

    QTest::newRow("16-bit mono copied to both sides")
        << mono16(ramp) << 1.0f << 1.0f << rampPass << rampPass;
    QTest::newRow("volumes scale each side")
        << mono16({1000, -2000, 3000, 7, 0}) << 0.5f << 0.25f << Samples{500, -1000, 1500}
        << Samples{250, -500, 750};
    // (-2001 * 2048) >> 12 is -1000.5 rounded down.
    QTest::newRow("scaling shifts arithmetically")
        << mono16({-2001, -1, 0, 0}) << 0.5f << 1.0f << Samples{-1001, -1} << Samples{-2001, -1};
    // The increment is 8192: frames 0, 2 and 4 are played, and frame 6 is already the end of the
    // pass.
    QTest::newRow("44100 uses every other frame")
        << mono16(ramp, 44100) << 1.0f << 1.0f << Samples{100, 300, 500}
        << Samples{100, 300, 500};
    // With an increment of 2048 the positions are 0, 0.5, 1 and 1.5; the halves are the mean of
    // two neighbours, such as 150 between 100 and 200.
    QTest::newRow("11025 interpolates halfway")
        << mono16({100, 200, 300, 400}, 11025) << 1.0f << 1.0f << Samples{100, 150, 200, 250}
        << Samples{100, 150, 200, 250};
    QTest::newRow("16-bit stereo keeps sides apart")
        << wave(2, 16, 22050, samples16({1, -1, 2, -2, 3, -3, 4, -4})) << 1.0f << 1.0f
        << Samples{1, 2} << Samples{-1, -2};
    // Three frames leave one to start from, played at 0 and 0.5. Each side is interpolated with
    // its own channel: 0 to 100 gives 50, 1000 to 2000 gives 1500.
    QTest::newRow("stereo at 11025")
        << wave(2, 16, 11025, samples16({0, 1000, 100, 2000, 0, 0})) << 1.0f << 1.0f
        << Samples{0, 50} << Samples{1000, 1500};
    // The first channel goes to both sides; the second is not taken for the right one as it is in
    // stereo.
    QTest::newRow("three channels: only the first is heard")
        << wave(3, 16, 22050, samples16({10, 20, 30, 11, 21, 31, 12, 22, 32})) << 1.0f << 1.0f
        << Samples{10} << Samples{10};
    QTest::newRow("8-bit mono 128 is silence")
        << wave(1, 8, 22050, samples8({128, 128, 128, 128})) << 1.0f << 1.0f << Samples{0, 0}
        << Samples{0, 0};
    QTest::newRow("8-bit stereo 128 is silence")
        << wave(2, 8, 22050, samples8({128, 128, 128, 128, 128, 128})) << 1.0f << 1.0f
        << Samples{0} << Samples{0};
    // 8-bit samples are unsigned around 128 and are widened by 256: (0 - 128) * 256 = -32768 and
    // (255 - 128) * 256 = 32512.
    QTest::newRow("8-bit mono")
        << wave(1, 8, 22050, samples8({0, 255, 192, 128})) << 1.0f << 1.0f
        << Samples{-32768, 32512} << Samples{-32768, 32512};
    // Floats are scaled by 32768, so 1.0 becomes 32768, one more than 16 bits can hold, and wraps
    // around to -32768.
    QTest::newRow("32-bit float mono")
        << wave(1, 32, 22050, samplesFloat({0.5f, 1.0f, -0.25f, 0.0f})) << 1.0f << 1.0f
        << Samples{16384, -32768} << Samples{16384, -32768};
    // 0.5 and 0.25 become 16384 and 8192, whose mean is 12288.
    QTest::newRow("32-bit float interpolated")
        << wave(1, 32, 11025, samplesFloat({0.5f, 0.25f, 0.0f})) << 1.0f << 1.0f
        << Samples{16384, 12288} << Samples{16384, 12288};
    // 30000 * 2.0 = 60000, stored in 16 bits: 60000 - 65536.
    QTest::newRow("no clipping: the low 16 bits are kept")
        << mono16({30000, -30000, 0, 0}) << 2.0f << 2.0f << Samples{-5536, 5536}
        << Samples{-5536, 5536};
    // A volume of 10.0 is 40960, too large for a 16-bit factor. 4000 * 10 = 40000 wraps around to
    // -25536.
    QTest::newRow("volumes beyond 16 bits")
        << mono16({3000, 4000, -4000, 0, 0}) << 10.0f << -10.0f
        << Samples{30000, -25536, 25536} << Samples{-30000, 25536, -25536};
    // The mean of 3000 and 4000 is 3500, and 3500 * 10 = 35000 wraps around to -30536. The right
    // side at 1.0 shows the interpolated value itself.
    QTest::newRow("volumes beyond 16 bits, interpolated")
        << mono16({3000, 4000, 0}, 11025) << 10.0f << 1.0f << Samples{30000, -30536}
        << Samples{3000, 3500};
}

void TestPlayInstance::rendering()
{
    // Inside this function the fetched value hides the helper function of the same name.
    QFETCH(QByteArray, wave);
    QFETCH(float, leftVolume);
    QFETCH(float, rightVolume);
    QFETCH(Samples, left);
    QFETCH(Samples, right);
    const auto buffer = parse(wave);
    QVERIFY(buffer);
    AudioBufferPlayInstance instance(buffer.get());
    instance.setLeftVolume(leftVolume);
    instance.setRightVolume(rightVolume);
    QSignalSpy finished(&instance, &AudioBufferPlayInstance::finished);
    // Far more than any row can give, so the pass ends within this one fill.
    const Samples samples = fill(instance, 200);
    QCOMPARE(side(samples, 0), left);
    QCOMPARE(side(samples, 1), right);
    QCOMPARE(finished.count(), 1);
    QVERIFY(instance.isFinished());
    QVERIFY(instance.isDisposable());
    // A finished instance gives nothing more and does not touch the target, hence the null
    // pointer.
    QCOMPARE(instance.fillSamples(nullptr, 200), 0);
}

void TestPlayInstance::loopCountGivesPasses_data()
{
    QTest::addColumn<int>("loopCount");
    QTest::addColumn<int>("passes");
    // Both 0 and 1 mean a single pass; from there on the count is the number of passes, not of
    // repeats.
    QTest::newRow("0 plays once") << 0 << 1;
    QTest::newRow("1 plays once") << 1 << 1;
    QTest::newRow("2 plays twice") << 2 << 2;
    QTest::newRow("3 plays three times") << 3 << 3;
}

void TestPlayInstance::loopCountGivesPasses()
{
    QFETCH(int, loopCount);
    QFETCH(int, passes);
    const auto buffer = parse(mono16(ramp));
    AudioBufferPlayInstance instance(buffer.get());
    instance.setLoopCount(loopCount);
    const Samples samples = fill(instance, 1000);
    QCOMPARE(side(samples, 0), repeated(rampPass, passes));
    QVERIFY(instance.isFinished());
}

void TestPlayInstance::endlessLoopRepeatsAcrossFills()
{
    const auto buffer = parse(mono16({0, 100, 200, 300, 400}, 11025));
    AudioBufferPlayInstance instance(buffer.get());
    instance.setLoopCount(-1);
    // last is frame 3: six output frames at half speed per pass, one pass per fill.
    const Samples pass = {0, 50, 100, 150, 200, 250};
    Samples left;
    // 12 samples are six stereo frames, exactly one pass, so no position is carried over the end
    // of a pass in the middle of a fill.
    for (int round = 0; round < 5; ++round)
        left += side(fill(instance, 12), 0);
    QCOMPARE(left, repeated(pass, 5));
    QVERIFY(!instance.isFinished());
    QCOMPARE(instance.loopCount(), -1);
}

// The frames left to the end are counted from the whole frame of the position, and what
// a pass overshoots its end by is kept for the next pass.
void TestPlayInstance::passEndIsJudgedOnWholeFrames()
{
    const auto buffer = parse(mono16({0, 100, 200, 300, 400}, 11025));
    AudioBufferPlayInstance instance(buffer.get());
    instance.setLoopCount(-1);
    QCOMPARE(side(fill(instance, 10), 0), (Samples{0, 50, 100, 150, 200}));
    // The first fill stopped at 2.5. Counted from whole frame 2 there is one frame left to the end
    // at 3, which makes two half steps, so 2.5 and 3.0 are both played. The position is then 3.5,
    // half a frame too far, and the next pass starts at 0.5 with the value 50.
    QCOMPARE(side(fill(instance, 10), 0), (Samples{250, 300, 50, 100, 150}));
    // This fill starts at 2.0, plays 2.0 and 2.5, reaches 3.0 exactly and so starts the next pass
    // at 0 again.
    QCOMPARE(side(fill(instance, 10), 0), (Samples{200, 250, 0, 50, 100}));
}

void TestPlayInstance::wholeFrameStepsDoNotDependOnFillSize_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("pieceSamples");
    // The rates give steps of one, two and three whole frames. Half steps are left out because
    // there the samples do depend on where a fill stops.
    QTest::newRow("22050 by 2") << 22050 << 2;
    QTest::newRow("22050 by 6") << 22050 << 6;
    QTest::newRow("22050 by 98") << 22050 << 98;
    QTest::newRow("44100 by 2") << 44100 << 2;
    QTest::newRow("44100 by 10") << 44100 << 10;
    QTest::newRow("66150 by 14") << 66150 << 14;
}

void TestPlayInstance::wholeFrameStepsDoNotDependOnFillSize()
{
    QFETCH(int, rate);
    QFETCH(int, pieceSamples);
    Samples source;
    // A different value in every frame, so that a skipped or repeated frame shows up.
    for (int frame = 0; frame < 50; ++frame)
        source.append(frame * 37 - 900);
    const auto buffer = parse(mono16(source, rate));
    AudioBufferPlayInstance whole(buffer.get());
    whole.setLoopCount(3);
    AudioBufferPlayInstance pieces(buffer.get());
    pieces.setLoopCount(3);
    // Three passes over 48 frames need at most 288 samples, so a single fill plays all of them.
    const Samples expected = fill(whole, 10000);
    Samples actual;
    // Every piece holds at least one stereo frame; a size below 2 would write nothing, and the
    // loop would not end.
    while (!pieces.isFinished())
        actual += fill(pieces, pieceSamples);
    QCOMPARE(actual, expected);
}

void TestPlayInstance::tooShortBufferFinishesAtOnce_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<int>("expectedSamples");
    QTest::newRow("two frames") << Samples{1000, 2000} << 0;
    QTest::newRow("one frame") << Samples{1000} << 0;
    // One frame is played, which is two samples in stereo.
    QTest::newRow("three frames play one") << Samples{1000, 2000, 3000} << 2;
}

void TestPlayInstance::tooShortBufferFinishesAtOnce()
{
    QFETCH(Samples, samples);
    QFETCH(int, expectedSamples);
    const auto buffer = parse(mono16(samples));
    QVERIFY(buffer);
    AudioBufferPlayInstance instance(buffer.get());
    QSignalSpy finished(&instance, &AudioBufferPlayInstance::finished);
    QCOMPARE(fill(instance, 100).size(), expectedSamples);
    // The signal comes even when not a single sample was written; otherwise a listener would wait
    // in vain for a very short sound.
    QCOMPARE(finished.count(), 1);
}

// Without a stop these would repeat their empty pass for ever inside one fill.
void TestPlayInstance::fillThatCannotMoveForwardStops_data()
{
    QTest::addColumn<QByteArray>("wave");
    QTest::addColumn<float>("speed");
    QTest::newRow("negative speed") << mono16(ramp) << -1.0f;
    // The pass is two frames long and one step is three.
    QTest::newRow("buffer shorter than one step") << mono16({1, 2, 3, 4}) << 3.0f;
    // A rate of 0 gives an increment of 0, so the position would stand still.
    QTest::newRow("rate too low for any step") << mono16(ramp, 0) << 1.0f;
}

void TestPlayInstance::fillThatCannotMoveForwardStops()
{
    QFETCH(QByteArray, wave);
    QFETCH(float, speed);
    const auto buffer = parse(wave);
    AudioBufferPlayInstance instance(buffer.get());
    instance.setSpeed(speed);
    // With an endless loop the end of a pass cannot finish the instance, so being finished
    // afterwards must come from the stop for lack of progress.
    instance.setLoopCount(-1);
    QCOMPARE(fill(instance, 100), Samples());
    QVERIFY(instance.isFinished());
}

void TestPlayInstance::oddSampleCountFillsWholeFrames()
{
    const auto buffer = parse(mono16(ramp));
    AudioBufferPlayInstance instance(buffer.get());
    // The fifth sample would be half a frame, so four are written and reported.
    QCOMPARE(fill(instance, 5), (Samples{100, 100, 200, 200}));
    QCOMPARE(fill(instance, 1), Samples());
    // Too little room for a frame is not the same as being unable to move forward: the instance
    // goes on with the next fill.
    QVERIFY(!instance.isFinished());
}

void TestPlayInstance::stopFinishesAndMayDispose()
{
    const auto buffer = parse(mono16(ramp));
    AudioBufferPlayInstance instance(buffer.get());
    QVERIFY(!instance.isDisposable());
    QSignalSpy finished(&instance, &AudioBufferPlayInstance::finished);
    // Stopping emits the signal and lets go of the buffer, which still belongs to the test.
    instance.stop();
    QCOMPARE(finished.count(), 1);
    QVERIFY(!instance.buffer());
    QVERIFY(instance.isDisposable());
    // Being disposable depends on this setting as well as on being finished, so an owner who wants
    // to reuse an instance can keep a mixer from deleting it.
    instance.setDisposeWhenFinished(false);
    QVERIFY(!instance.isDisposable());
}

void TestPlayInstance::formatWithoutReaderRendersNothing()
{
    AudioBuffer buffer(1, 24, 22050);
    // 300 bytes are 100 frames of three bytes, long enough to play, so it is the sample format
    // that gives 0 here and not the length.
    buffer.setData(300);
    AudioBufferPlayInstance instance(&buffer);
    qint16 target[20];
    QCOMPARE(instance.renderFrames(target, 10), 0);
    QCOMPARE(instance.fillSamples(target, 20), 0);
}

// 600000 frames: positions beyond 2^31 / 4096 frames.
void TestPlayInstance::positionBeyondTwentyBitsOfFrames()
{
    // The end lies at 600000 * 4096 = 2457600000, above the 2147483647 that a signed 32-bit
    // position could hold.
    constexpr int frames = 600000;
    AudioBuffer buffer(1, 16, 22050);
    buffer.setData(frames * 2);
    auto *data = reinterpret_cast<qint16 *>(buffer.data());
    // Samples are stored little-endian whatever the byte order of the host. The remainder keeps
    // values below 30011, within 16 bits, and repeats with a period that is no power of two.
    for (int frame = 0; frame < frames; ++frame)
        data[frame] = qToLittleEndian(qint16(frame % 30011));
    AudioBufferPlayInstance instance(&buffer);
    std::vector<qint16> target(2 * frames);
    // Stops ten frames short of the end, so that the next four frames are read at a large position
    // and still lie in the same pass.
    QCOMPARE(instance.fillSamples(target.data(), 2 * (frames - 10)), 2 * (frames - 10));
    QCOMPARE(instance.position(), qint64(frames - 10) * 4096);
    // Frame 599990 holds 599990 % 30011 = 29781, and the next three count up from there.
    QCOMPARE(fill(instance, 8), (Samples{(frames - 10) % 30011, (frames - 10) % 30011,
                                         (frames - 9) % 30011, (frames - 9) % 30011,
                                         (frames - 8) % 30011, (frames - 8) % 30011,
                                         (frames - 7) % 30011, (frames - 7) % 30011}));
}

QTEST_GUILESS_MAIN(TestPlayInstance)
#include "tst_playinstance.moc"
