/*
 * Drives an audio mixer with stub sources that write one constant value, then compares the mixed
 * target, the returned sample count and the sources left against numbers worked out by hand.
 * Samples are pulled: mix() asks the mixer, which asks its attached sources, scales what they give
 * by a volume in 12-bit fixed point (4096 is 1.0) and sums it in 16 bits. Attaching hands a source
 * to the mixer, which deletes it on clearing, on its own destruction, or once the source calls
 * itself disposable; detaching gives it back. The last tests replace the stubs with play instances
 * made from small wave files.
 */
#include "audio/audiobuffer.h"
#include "audio/audiobufferplayinstance.h"
#include "audio/audiomixer.h"
#include "audio/fixedpoint.h"
#include "wavefile.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using GE::AudioBuffer;
using GE::AudioMixer;
using GE::AudioSource;
using namespace WaveFile;

using Samples = QList<int>;

namespace {

// Writes one value into every sample asked for, up to a limit, and may declare itself
// disposable after a number of fills.
class ConstantSource : public AudioSource
{
public:
    ConstantSource(int value, QList<QString> *log = nullptr, QString name = QString())
        : value(qint16(value)), log(log), name(std::move(name))
    {
    }

    int fillSamples(qint16 *target, int sampleCount) override
    {
        // The name is logged on every call, even one that gives fewer samples than asked, so the
        // log shows the order of calls and not of output.
        if (log)
            log->append(name);
        ++fills;
        // A negative limit means none. With limit 3 and 6 samples asked for, 3 are written and the
        // other 3 are left as they were, which makes the mixer deal with a short return.
        const int count = limit < 0 ? sampleCount : qMin(limit, sampleCount);
        std::fill_n(target, count, value);
        return count;
    }
    bool isDisposable() const override
    {
        // The count includes the fill just made: with fillsBeforeDisposal at 1 this turns true
        // right after the first fill, while that fill's samples still have to be mixed. A negative
        // value keeps the source for good.
        return fillsBeforeDisposal >= 0 && fills >= fillsBeforeDisposal;
    }

    qint16 value;
    int limit = -1;
    int fillsBeforeDisposal = -1;
    int fills = 0;
    // Not owned, and may be null for no logging; it has to be alive whenever the source is filled.
    QList<QString> *log;
    QString name;
};

// Returns the whole target, not just the samples the mixer reports, so that tests can also see
// what was left alone.
Samples mix(AudioMixer &mixer, int sampleCount, int *returned = nullptr)
{
    // The pattern is neither silence nor a value the tests expect from mixing, so an untouched
    // sample can be told from a written zero.
    std::vector<qint16> target(sampleCount, qint16(0x5a5a));
    const int count = mixer.fillSamples(target.data(), sampleCount);
    if (returned)
        *returned = count;
    return Samples(target.begin(), target.end());
}

std::unique_ptr<AudioBuffer> parse(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    // The device ends with this function while the buffer lives on in the caller, who owns it.
    return std::unique_ptr<AudioBuffer>(AudioBuffer::fromWaveDevice(&device));
}

} // namespace

class TestMixer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attachAndDetach();
    void detachHandsOwnershipBack();
    void clearSourcesDeletesEverySource();
    void destructionDeletesSources();
    void emptyMixerLeavesTargetUntouched();
    void sumsScaledSources_data();
    void sumsScaledSources();
    void narrowScalingIsTheWideProductShifted();
    void shortSourceLeavesSilenceBehind();
    void sourcesAreMixedInAttachOrder();
    void disposableSourceIsRemovedAfterItsLastSamples();
    void mixBufferGrows();
    void absoluteVolume_data();
    void absoluteVolume();
    void generalVolume_data();
    void generalVolume();
    void playCreatesOwnedInstance();
    void playOnNoMixerGivesNull();
    void instanceLoopingTwiceIsRemovedAfterward();
    void endlessInstanceRunsUntilCleared();
    void pausedMixerHoldsItsSources();
};

void TestMixer::attachAndDetach()
{
    AudioMixer mixer;
    QVERIFY(!mixer.attachSource(nullptr));
    // Sources are made on the heap because the mixer deletes those it still holds when it goes out
    // of scope, here the second one.
    auto *first = new ConstantSource(1);
    auto *second = new ConstantSource(2);
    QVERIFY(mixer.attachSource(first));
    QVERIFY(mixer.attachSource(second));
    QCOMPARE(mixer.sourceCount(), 2);
    QVERIFY(mixer.detachSource(first));
    // Detaching a source that is no longer attached is refused and leaves the count alone.
    QVERIFY(!mixer.detachSource(first));
    QCOMPARE(mixer.sourceCount(), 1);
    delete first;
}

void TestMixer::detachHandsOwnershipBack()
{
    // Lives on the stack on purpose: had the mixer kept ownership after detachSource(), its
    // destructor would delete an object that was never allocated with new.
    ConstantSource source(5);
    {
        AudioMixer mixer;
        mixer.attachSource(&source);
        QVERIFY(mixer.detachSource(&source));
    }
    QCOMPARE(source.value, qint16(5));
}

void TestMixer::clearSourcesDeletesEverySource()
{
    AudioMixer mixer;
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching freed memory.
    QPointer<AudioSource> first = new ConstantSource(1);
    QPointer<AudioSource> second = new ConstantSource(2);
    mixer.attachSource(first);
    mixer.attachSource(second);
    mixer.clearSources();
    QVERIFY(!first);
    QVERIFY(!second);
    QCOMPARE(mixer.sourceCount(), 0);
}

void TestMixer::destructionDeletesSources()
{
    QPointer<AudioSource> source = new ConstantSource(1);
    {
        AudioMixer mixer;
        mixer.attachSource(source);
    }
    QVERIFY(!source);
}

void TestMixer::emptyMixerLeavesTargetUntouched()
{
    AudioMixer mixer;
    int returned = -1;
    // With no sources the mixer returns 0 and does not even write silence, so a caller must go by
    // the returned count.
    QCOMPARE(mix(mixer, 4, &returned), (Samples{0x5a5a, 0x5a5a, 0x5a5a, 0x5a5a}));
    QCOMPARE(returned, 0);
}

void TestMixer::sumsScaledSources_data()
{
    QTest::addColumn<Samples>("values");
    QTest::addColumn<float>("volume");
    QTest::addColumn<int>("expected");
    QTest::newRow("one at 1.0") << Samples{1234} << 1.0f << 1234;
    QTest::newRow("two add up") << Samples{1000, -300} << 1.0f << 700;
    // 30000 + 30000 = 60000 wraps around to 60000 - 65536.
    QTest::newRow("overflow wraps around") << Samples{30000, 30000} << 1.0f << -5536;
    QTest::newRow("underflow wraps around") << Samples{-30000, -30000} << 1.0f << 5536;
    // (10000 * 819) >> 12 = 1999.5, rounded down; each source is scaled before summing.
    QTest::newRow("volume 0.2") << Samples{10000} << 0.2f << 1999;
    // The shift rounds toward minus infinity: -1999.5 becomes -2000, where the positive row gives
    // 1999.
    QTest::newRow("volume 0.2, negative") << Samples{-10000} << 0.2f << -2000;
    // Scaling each source gives 1999 + 1999 = 3998; scaling the sum would give (20000 * 819) >> 12
    // = 3999.
    QTest::newRow("scaled one by one") << Samples{10000, 10000} << 0.2f << 3998;
    QTest::newRow("volume 0") << Samples{30000, 123} << 0.0f << 0;
    QTest::newRow("volume 2.0 wraps") << Samples{20000} << 2.0f << -25536;
    // 20000 * 40960 >> 12 = 200000, whose low 16 bits are 3392.
    QTest::newRow("volume beyond 16 bits") << Samples{20000, 1} << 10.0f << 3402;
    // -32768 * -4096 >> 12 = 32768, which wraps around to -32768.
    QTest::newRow("negative volume wraps") << Samples{-32768} << -1.0f << -32768;
    // -32768 * 32763 >> 12 = -262104, whose low 16 bits are -65536 * 4 + 40 = 40.
    QTest::newRow("largest 16-bit volume") << Samples{-32768} << 7.999f << 40;
    // -1 * -32768 >> 12 = 8 and 3 * -32768 >> 12 = -24.
    QTest::newRow("smallest 16-bit volume") << Samples{-1, 3} << -8.0f << 8 - 24;
}

// Every sample against the volumes at the edges and a spread of others in 16 bits.
void TestMixer::narrowScalingIsTheWideProductShifted()
{
    // Both ends of the 16-bit range, and the neighbours of zero and of plus and minus 1.0, where
    // rounding and sign handling change.
    QList<int> volumes{-32768, -32767, -4097, -4096, -1, 0, 1, 2, 4095, 4096, 4097, 32767};
    for (int volume = -32768; volume < 32768; volume += 509)
        volumes.append(volume);
    for (int volume : volumes) {
        // The counter is an int because a qint16 could not reach 32768 and the loop would not end.
        for (int sample = -32768; sample < 32768; ++sample) {
            // The 64-bit product cannot overflow, and the cast keeps its low 16 bits: -32768 *
            // -32768 >> 12 is 262144, which becomes 0.
            const auto wide = static_cast<qint16>((qint64(sample) * volume) >> 12);
            const qint16 narrow = GE::FixedPoint::scaledNarrow(static_cast<qint16>(sample),
                                                               static_cast<qint16>(volume));
            // A plain comparison keeps the roughly nine million rounds quick; the message is built
            // just for a mismatch.
            if (narrow != wide)
                QFAIL(qPrintable(QString("%1 * %2: %3 instead of %4")
                                     .arg(sample).arg(volume).arg(narrow).arg(wide)));
        }
    }
}

void TestMixer::sumsScaledSources()
{
    QFETCH(Samples, values);
    QFETCH(float, volume);
    QFETCH(int, expected);
    AudioMixer mixer;
    mixer.setAbsoluteVolume(volume);
    for (int value : values)
        mixer.attachSource(new ConstantSource(value));
    int returned = 0;
    QCOMPARE(mix(mixer, 6, &returned), Samples(6, expected));
    QCOMPARE(returned, 6);
}

void TestMixer::shortSourceLeavesSilenceBehind()
{
    AudioMixer mixer;
    auto *source = new ConstantSource(700);
    source->limit = 3;
    mixer.attachSource(source);
    mixer.attachSource(new ConstantSource(1));
    int returned = 0;
    // The short source adds 700 to the first three samples and counts as silence after that, while
    // the full request is still reported as filled.
    QCOMPARE(mix(mixer, 6, &returned), (Samples{701, 701, 701, 1, 1, 1}));
    QCOMPARE(returned, 6);
}

void TestMixer::sourcesAreMixedInAttachOrder()
{
    AudioMixer mixer;
    QList<QString> log;
    mixer.attachSource(new ConstantSource(1, &log, "a"));
    mixer.attachSource(new ConstantSource(2, &log, "b"));
    mixer.attachSource(new ConstantSource(3, &log, "c"));
    mix(mixer, 2);
    QCOMPARE(log, (QList<QString>{"a", "b", "c"}));
}

void TestMixer::disposableSourceIsRemovedAfterItsLastSamples()
{
    AudioMixer mixer;
    QList<QString> log;
    auto *finishing = new ConstantSource(100, &log, "finishing");
    // One fill and the source is done, so it must be heard in the first mix and be gone before the
    // second.
    finishing->fillsBeforeDisposal = 1;
    QPointer<AudioSource> watched = finishing;
    mixer.attachSource(new ConstantSource(1, &log, "before"));
    mixer.attachSource(finishing);
    mixer.attachSource(new ConstantSource(2, &log, "after"));
    // 1 + 100 + 2: the samples of the source being removed still count, and the one behind it is
    // not skipped by the removal.
    QCOMPARE(mix(mixer, 2), (Samples{103, 103}));
    QVERIFY(!watched);
    QCOMPARE(mixer.sourceCount(), 2);
    QCOMPARE(mix(mixer, 2), (Samples{3, 3}));
    QCOMPARE(log, (QList<QString>{"before", "finishing", "after", "before", "after"}));
}

void TestMixer::mixBufferGrows()
{
    AudioMixer mixer;
    mixer.attachSource(new ConstantSource(9));
    // The sizes go up and then down again, so the last mix runs after a much larger one and must
    // not be disturbed by it.
    QCOMPARE(mix(mixer, 2), Samples(2, 9));
    QCOMPARE(mix(mixer, 5000), Samples(5000, 9));
    QCOMPARE(mix(mixer, 10), Samples(10, 9));
}

void TestMixer::absoluteVolume_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<int>("fixed");
    QTest::newRow("0.2 stores 819") << 0.2f << 819;
    QTest::newRow("1.0") << 1.0f << 4096;
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("0.5") << 0.5f << 2048;
}

void TestMixer::absoluteVolume()
{
    QFETCH(float, volume);
    QFETCH(int, fixed);
    AudioMixer mixer;
    QCOMPARE(mixer.volume(), 4096);
    QSignalSpy changed(&mixer, &AudioMixer::absoluteVolumeChanged);
    mixer.setAbsoluteVolume(volume);
    QCOMPARE(mixer.volume(), fixed);
    QCOMPARE(changed.count(), 1);
    // The signal carries the fixed-point number as a float, 819 for 0.2, and not the volume that
    // was passed in.
    QCOMPARE(changed.at(0).at(0).toFloat(), float(fixed));
    // Reading back gives the truncated value: 819 / 4096 is about 0.19995, not 0.2.
    QCOMPARE(mixer.absoluteVolume(), float(fixed) / 4096);
}

void TestMixer::generalVolume_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<float>("volume");
    QTest::addColumn<int>("fixed");
    // The general volume is shared out among the attached sources; with none there is nothing to
    // divide by and the default of 4096 stays, except that 0 still silences.
    QTest::newRow("no sources: unchanged") << 0 << 0.5f << 4096;
    QTest::newRow("no sources, 0") << 0 << 0.0f << 0;
    QTest::newRow("one source") << 1 << 0.5f << 2048;
    QTest::newRow("two sources") << 2 << 1.0f << 2048;
    // 4096 / 3 is 1365 in integers.
    QTest::newRow("three sources") << 3 << 1.0f << 1365;
    // 2048 / 3 is 682.67, truncated to 682.
    QTest::newRow("three sources, half") << 3 << 0.5f << 682;
    QTest::newRow("0 with sources") << 4 << 0.0f << 0;
}

void TestMixer::generalVolume()
{
    QFETCH(int, sources);
    QFETCH(float, volume);
    QFETCH(int, fixed);
    AudioMixer mixer;
    for (int index = 0; index < sources; ++index)
        mixer.attachSource(new ConstantSource(1));
    QSignalSpy changed(&mixer, &AudioMixer::generalVolumeChanged);
    // Has to come before the call that prints it; QtTest also fails the test if the announced
    // message does not appear.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("Volume : %1").arg(fixed)));
    mixer.setGeneralVolume(volume);
    QCOMPARE(mixer.volume(), fixed);
    // Holds for the unchanged row too: the signal is emitted even when the volume stays at 4096.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toFloat(), float(fixed));
    // The inverse of the sharing: 1365 * 3 / 4096 is just under 1.0, and with no sources the
    // result is 0 although volume() may be 4096.
    QCOMPARE(mixer.generalVolume(), float(fixed) * sources / 4096);
}

void TestMixer::playCreatesOwnedInstance()
{
    const auto buffer = parse(mono16({10, 20, 30, 40}));
    AudioMixer mixer;
    QPointer<GE::AudioBufferPlayInstance> instance = buffer->play(&mixer);
    QVERIFY(instance);
    QCOMPARE(instance->buffer(), buffer.get());
    // One whole source frame for each output frame.
    QCOMPARE(instance->increment(), 4096);
    QCOMPARE(instance->leftVolume(), 4096);
    QCOMPARE(instance->loopCount(), 0);
    QCOMPARE(mixer.sourceCount(), 1);
    mixer.clearSources();
    QVERIFY(!instance);
}

void TestMixer::playOnNoMixerGivesNull()
{
    const auto buffer = parse(mono16({10, 20, 30, 40}));
    QVERIFY(!buffer->play(nullptr));
}

void TestMixer::instanceLoopingTwiceIsRemovedAfterward()
{
    const auto buffer = parse(mono16({10, 20, 30, 40}));
    AudioMixer mixer;
    // The last two of the four frames do not start an interval, so a pass plays 10 and 20, each
    // written to both sides.
    buffer->play(&mixer)->setLoopCount(2);
    // Two passes of two frames, then silence; the instance goes in that same pass.
    QCOMPARE(mix(mixer, 12), (Samples{10, 10, 20, 20, 10, 10, 20, 20, 0, 0, 0, 0}));
    QCOMPARE(mixer.sourceCount(), 0);
    int returned = -1;
    mix(mixer, 4, &returned);
    QCOMPARE(returned, 0);
}

void TestMixer::endlessInstanceRunsUntilCleared()
{
    const auto buffer = parse(mono16({10, 20, 30, 40}));
    AudioMixer mixer;
    buffer->play(&mixer)->setLoopCount(-1);
    // Eight samples are exactly two passes, so every round begins at the start of the buffer and
    // must look the same.
    for (int round = 0; round < 50; ++round)
        QCOMPARE(mix(mixer, 8), (Samples{10, 10, 20, 20, 10, 10, 20, 20}));
    QCOMPARE(mixer.sourceCount(), 1);
    mixer.clearSources();
    QCOMPARE(mixer.sourceCount(), 0);
}

// While paused the mixer neither gives samples nor pulls any from its sources; on
// resuming each source goes on from where it stood.
void TestMixer::pausedMixerHoldsItsSources()
{
    AudioMixer mixer;
    auto *source = new ConstantSource(100);
    // If the paused mixer pulled even one fill, the source would reach its second fill and be
    // deleted too early.
    source->fillsBeforeDisposal = 2;
    mixer.attachSource(source);
    QCOMPARE(mix(mixer, 4), Samples(4, 100));
    QVERIFY(!mixer.isPaused());

    mixer.setPaused(true);
    QVERIFY(mixer.isPaused());
    int returned = -1;
    QCOMPARE(mix(mixer, 4, &returned), Samples(4, 0x5a5a));
    QCOMPARE(returned, 0);
    // Reading through the raw pointer is fine here because the source has had one of its two fills
    // and is still attached.
    QCOMPARE(source->fills, 1);
    QCOMPARE(mixer.sourceCount(), 1);

    mixer.setPaused(false);
    QVERIFY(!mixer.isPaused());
    QCOMPARE(mix(mixer, 4, &returned), Samples(4, 100));
    QCOMPARE(returned, 4);
    QCOMPARE(mixer.sourceCount(), 0);   // its second fill was its last
}

QTEST_GUILESS_MAIN(TestMixer)
#include "tst_mixer.moc"
