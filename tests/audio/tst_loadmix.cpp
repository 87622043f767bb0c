/*
 * Builds wave files from a fixed noise sequence, loads them through AudioBuffer, plays them in an
 * AudioMixer and compares the length and checksum of the mix with recorded values. initTestCase
 * writes the good files into a shared temporary home before the other tests load them by name. A
 * second group of tests writes damaged files to the same place and expects loading to give null.
 * The recorded checksums depend on the generated samples, so the generators are as much a part of
 * the expected result as the mixer.
 */
#include "temporaryhome.h"
#include "audio/audiobuffer.h"
#include "audio/audiobufferplayinstance.h"
#include "audio/audiomixer.h"
#include "wavefile.h"

#include <QDir>
#include <QtTest>

#include <memory>
#include <vector>

using GE::AudioBuffer;
using GE::AudioMixer;
using namespace WaveFile;

namespace {

// Samples per pull, on purpose not a power of two so that passes end inside a block.
constexpr int blockSamples = 1234;

// A fixed pseudo-random sequence, the same on every machine.
class Noise
{
public:
    // Gives 0 to range - 1; range must be above zero. Each call advances the state, so one call
    // more or less changes every later tone built from the same object.
    int next(int range)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % quint32(range));
    }

private:
    // Must not be zero: shifts and exclusive ors would then give zero for ever.
    quint32 state = 2463534242u;
};

// A triangle with some noise on it, in -peak..peak.
QList<int> tone(int samples, int period, int peak, Noise &noise)
{
    QList<int> values;
    values.reserve(samples);
    for (int index = 0; index < samples; ++index) {
        const int phase = index % period;
        const int ramp = phase < period / 2 ? phase : period - phase;
        // Multiplying before dividing keeps the slope fine in integers. With period 50 and peak
        // 32000, ramp goes from 0 to 25 and the triangle from -31936 to 31936; the noise of -64 to
        // 63 then stays within the peak.
        const int value = ramp * 2 * (peak - 64) / (period / 2) - (peak - 64);
        values.append(value + noise.next(128) - 64);
    }
    return values;
}

QList<int> unsigned8(const QList<int> &signed16)
{
    QList<int> values;
    // Wave files store 8-bit samples unsigned with silence at 128. Division rounds toward zero, so
    // -32000 becomes 128 - 125 = 3 and 32767 becomes 255.
    for (int value : signed16)
        values.append(128 + value / 256);
    return values;
}

QList<float> floats(const QList<int> &signed16)
{
    QList<float> values;
    // Dividing a 16-bit value by a power of two is exact in a float, so no rounding enters the
    // test data.
    for (int value : signed16)
        values.append(float(value) / 32768.0f);
    return values;
}

// The test files by name: every format the reader plays, some chunks to skip and a data
// chunk that declares more than the file holds.
QList<QPair<QString, QByteArray>> testFiles()
{
    // One generator feeds all tones in turn, so adding or moving a file changes the noise in those
    // after it. Being local, it makes each call of this function return the same bytes.
    Noise noise;
    QList<QPair<QString, QByteArray>> files;
    files.append({"mono16-22050.wav", wave(1, 16, 22050, samples16(tone(9000, 97, 20000, noise)))});
    // The sample count covers both channels: 30000 values are 15000 stereo frames.
    files.append({"stereo16-44100.wav",
                  wave(2, 16, 44100, samples16(tone(30000, 211, 30000, noise)))});
    files.append({"mono8-11025.wav",
                  wave(1, 8, 11025, samples8(unsigned8(tone(4000, 50, 32000, noise))))});
    files.append({"stereo8-22050.wav",
                  wave(2, 8, 22050, samples8(unsigned8(tone(12000, 64, 25000, noise))))});
    files.append({"mono32-48000.wav",
                  wave(1, 32, 48000, samplesFloat(floats(tone(15000, 300, 28000, noise))))});
    files.append({"quad16-22050.wav",
                  wave(4, 16, 22050, samples16(tone(16000, 40, 12000, noise)))});
    // Chunks stand on both sides of the data. The body "odd" has three bytes, the case for which
    // RIFF calls for a pad byte before the next chunk.
    files.append({"chunks16-16000.wav",
                  riff(formatChunk(1, 16, 16000) + chunk("LIST", "INFO" + chunk("ISFT", "tool"))
                       + chunk("junk", "odd")
                       + chunk("data", samples16(tone(7000, 33, 9000, noise)))
                       + chunk("LIST", "INFO"))});
    // Declares 40000 bytes but holds 6001 samples of two bytes, 12002 in all. At four bytes a
    // stereo frame that is 3000 frames and half of another, so the end also falls inside a frame.
    files.append({"truncated16-22050.wav",
                  riff(formatChunk(2, 16, 22050)) + "data" + le32(40000)
                      + samples16(tone(6001, 120, 15000, noise))});
    files.append({"truncated8-22050.wav",
                  riff(formatChunk(1, 8, 22050)) + "data" + le32(9000)
                      + samples8(unsigned8(tone(5000, 80, 30000, noise)))});
    return files;
}

// FNV-1a over every sample the mixer gives, pulled in blocks until it stops.
quint64 mixChecksum(AudioMixer &mixer, int *sampleCount)
{
    quint64 hash = 14695981039346656037ull;
    std::vector<qint16> block(blockSamples);
    *sampleCount = 0;
    int count;
    // Ends only when the mixer reports no more samples, so a source that never finishes would hang
    // the test.
    while ((count = mixer.fillSamples(block.data(), blockSamples)) > 0) {
        for (int index = 0; index < count; ++index) {
            // The cast stops a negative sample from being sign-extended: -1 enters the hash as
            // 65535, not as 64 set bits.
            hash ^= quint16(block[index]);
            hash *= 1099511628211ull;
        }
        *sampleCount += count;
    }
    return hash;
}

} // namespace

class TestLoadMix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mixOfLoadedFiles_data();
    void mixOfLoadedFiles();
    void samePathLoadsAgain();
    void brokenFilesAreRefused_data();
    void brokenFilesAreRefused();

private:
    QString pathOf(const QString &name) const { return QDir(home.path()).filePath(name); }
    std::unique_ptr<AudioBuffer> load(const QString &name) const
    {
        // Takes ownership of the buffer; a file that is refused gives an empty pointer.
        return std::unique_ptr<AudioBuffer>(AudioBuffer::fromWaveFile(pathOf(name)));
    }

    // Shared by all tests, so the damaged files need names that differ from those of the good
    // ones.
    TemporaryHome home;
};

void TestLoadMix::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs on missing files.
    QVERIFY(home.isValid());
    for (const auto &file : testFiles())
        QVERIFY(write(pathOf(file.first), file.second));
}

// The checksums were taken from the mixer as it was when the files were first mixed; any
// change to loading or mixing that alters one sample changes them.
void TestLoadMix::mixOfLoadedFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("sampleCount");
    QTest::addColumn<quint64>("checksum");

    // Every generated file enters the "all" rows, so a new entry in testFiles() changes their
    // checksums even when it comes last.
    QStringList all;
    for (const auto &file : testFiles())
        all.append(file.first);
    // The expected counts are multiples of blockSamples: 18510 is 15 times 1234.
    QTest::newRow("16-bit mono") << QStringList{"mono16-22050.wav"} << 1.0f << 18510
                                    << 11379471126498749573ull;
    QTest::newRow("16-bit stereo") << QStringList{"stereo16-44100.wav"} << 1.0f << 16042
                                    << 15522803604712886263ull;
    QTest::newRow("8-bit mono") << QStringList{"mono8-11025.wav"} << 1.0f << 16042
                                    << 2529627393705047691ull;
    QTest::newRow("8-bit stereo") << QStringList{"stereo8-22050.wav"} << 1.0f << 12340
                                    << 14565684194274342939ull;
    QTest::newRow("float mono") << QStringList{"mono32-48000.wav"} << 1.0f << 14808
                                    << 15367272233282085055ull;
    QTest::newRow("four channels") << QStringList{"quad16-22050.wav"} << 1.0f << 8638
                                    << 7129847132529295440ull;
    QTest::newRow("chunks around data") << QStringList{"chunks16-16000.wav"} << 1.0f << 19744
                                    << 4903487022928344908ull;
    QTest::newRow("truncated 16-bit") << QStringList{"truncated16-22050.wav"} << 1.0f << 20978
                                    << 10945372288623702709ull;
    QTest::newRow("truncated 8-bit") << QStringList{"truncated8-22050.wav"} << 1.0f << 18510
                                    << 9379045411900569561ull;
    // Has the same length as the longest single row, the truncated 16-bit one, since all files
    // start together.
    QTest::newRow("all at speed 1") << all << 1.0f << 20978 << 16817106639770328519ull;
    QTest::newRow("all at speed 0.75") << all << 0.75f << 27148 << 1793457012979126309ull;
    QTest::newRow("all at speed 1.5") << all << 1.5f << 13574 << 3679764387133977340ull;
}

void TestLoadMix::mixOfLoadedFiles()
{
    QFETCH(QStringList, names);
    QFETCH(float, speed);
    QFETCH(int, sampleCount);
    QFETCH(quint64, checksum);
    // Declared before the mixer and so destroyed after it: no sample data is freed while the mixer
    // exists.
    std::vector<std::unique_ptr<AudioBuffer>> buffers;
    AudioMixer mixer;
    mixer.setAbsoluteVolume(0.3f);
    for (const QString &name : names) {
        buffers.push_back(load(name));
        QVERIFY2(buffers.back(), qPrintable(name));
        GE::AudioBufferPlayInstance *instance = buffers.back()->play(&mixer);
        QVERIFY(instance);
        instance->setSpeed(speed);
        // Left and right differ so that swapped channels would change the checksum. The volumes
        // and the speed are part of the recorded results.
        instance->setLeftVolume(0.9f);
        instance->setRightVolume(0.7f);
    }
    int mixed = 0;
    const quint64 actual = mixChecksum(mixer, &mixed);
    // Printed before the comparisons, as a failing one leaves the function and would hide the
    // checksum.
    qInfo("%s: %d samples, checksum %llu", QTest::currentDataTag(), mixed, actual);
    QCOMPARE(mixed, sampleCount);
    QCOMPARE(actual, checksum);
}

// Two buffers of one file are independent: freeing the first leaves the second whole.
void TestLoadMix::samePathLoadsAgain()
{
    auto first = load("stereo16-44100.wav");
    auto second = load("stereo16-44100.wav");
    QVERIFY(first && second);
    QVERIFY(first->data() != second->data());
    // A deep copy, needed because the next step frees the memory it is taken from.
    const QByteArray copy(first->data(), first->dataLength());
    first.reset();
    QCOMPARE(QByteArray(second->data(), second->dataLength()), copy);
}

void TestLoadMix::brokenFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray format = formatChunk(1, 16, 22050);
    const QByteArray data = chunk("data", samples16({1, 2, 3, 4}));
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only RIFF") << QByteArray("RIFF");
    // The format and data chunks here and in the next row are well formed, so it is the tag in
    // front that has to be refused.
    QTest::newRow("not RIFF") << QByteArray("RIFX" + le32(36) + "WAVE" + format + data);
    QTest::newRow("not WAVE") << QByteArray("RIFF" + le32(36) + "AVI " + format + data);
    // Leaves the 8-byte chunk header and 7 bytes of the body.
    QTest::newRow("format cut short") << riff(format.left(15));
    QTest::newRow("no data chunk") << riff(format);
    QTest::newRow("chunk header cut short") << riff(format + "dat");
    // Only two of the four size bytes are there.
    QTest::newRow("data size cut short") << riff(format + "data" + le16(8));
    QTest::newRow("empty data chunk") << riff(format + chunk("data", QByteArray()));
    // The size is one more than a signed 32-bit number can hold. A smaller size beyond the end of
    // the file is accepted, as the truncated files show.
    QTest::newRow("data beyond 2 GiB") << riff(format + "data" + le32(0x80000000u) + "abcd");
    QTest::newRow("skipped chunk beyond the end") << riff(format + "LIST" + le32(1000) + "INFO");
    // Six bytes make two whole 24-bit samples, so the length gives no other reason to refuse the
    // file.
    QTest::newRow("24-bit") << wave(1, 24, 22050, QByteArray(6, '\0'));
    QTest::newRow("0-bit") << wave(2, 0, 22050, QByteArray(6, '\0'));
}

void TestLoadMix::brokenFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    const QString name = QString("broken-%1.wav").arg(QTest::currentDataTag()).replace(' ', '-');
    // The write is checked because a file that was never created could be refused too, and the
    // test would pass for the wrong reason.
    QVERIFY(write(pathOf(name), bytes));
    QVERIFY(!load(name));
}

QTEST_GUILESS_MAIN(TestLoadMix)
#include "tst_loadmix.moc"
