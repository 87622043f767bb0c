/*
 * Checks how AudioBuffer parses WAV data and turns stored samples into 16-bit values. Most tests
 * build a WAV image in memory from chunk helpers, parse it through a QBuffer and compare the
 * format, the raw bytes or single samples with exact values; the last two go through a file path.
 * The accepted and rejected rows together fix the parser's rules: the format chunk comes first,
 * other chunks before the data are skipped by their size, and an empty chunk ends the search.
 */
#include "audio/audiobuffer.h"
#include "wavefile.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using GE::AudioBuffer;
using namespace WaveFile;

namespace {

// Returns null when the bytes are rejected. The result has no parent, so the unique_ptr owns it,
// and it must hold its own copy of the samples because the device is gone on return.
std::unique_ptr<AudioBuffer> parse(const QByteArray &bytes)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return std::unique_ptr<AudioBuffer>(AudioBuffer::fromWaveDevice(&device));
}

QByteArray dataOf(const AudioBuffer &buffer)
{
    // The length is passed explicitly, since sample data may contain zero bytes that would end a C
    // string.
    return QByteArray(buffer.data(), buffer.dataLength());
}

// Four 16-bit samples, 8 bytes: four frames in mono or two in stereo.
const QByteArray someData = samples16({1, -2, 3, -4});

} // namespace

class TestWave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptedFiles_data();
    void acceptedFiles();
    void rejectedFiles_data();
    void rejectedFiles();
    void longFormatChunkIsMisread();
    void parsingStartsAtCurrentPosition();
    void closedDeviceIsRejected();
    void truncatedDataIsCompletedWithSilence_data();
    void truncatedDataIsCompletedWithSilence();
    void sampleReaders_data();
    void sampleReaders();
    void readerOnlyForKnownDepths_data();
    void readerOnlyForKnownDepths();
    void setDataAllocatesOrFrees_data();
    void setDataAllocatesOrFrees();
    void fromWaveFileReadsFileWithParent();
    void fromWaveFileOfMissingFileIsNull();
};

void TestWave::acceptedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("16-bit mono") << wave(1, 16, 22050, someData) << 1 << 16 << 22050 << someData;
    QTest::newRow("8-bit stereo") << wave(2, 8, 11025, samples8({128, 128, 0, 255})) << 2 << 8
                                  << 11025 << samples8({128, 128, 0, 255});
    QTest::newRow("32-bit float 44100") << wave(1, 32, 44100, samplesFloat({0.5f})) << 1 << 32
                                        << 44100 << samplesFloat({0.5f});
    // The nested chunk is skipped together with the list that contains it, by the outer size
    // alone.
    QTest::newRow("list chunk before data")
        << riff(formatChunk(1, 16, 22050) + chunk("LIST", "INFO" + chunk("ISFT", "tool"))
                + chunk("data", someData))
        << 1 << 16 << 22050 << someData;
    QTest::newRow("fact and list chunks")
        << riff(formatChunk(2, 16, 48000) + chunk("fact", le32(2)) + chunk("LIST", "INFO")
                + chunk("data", someData))
        << 2 << 16 << 48000 << someData;
    // No padding byte is skipped after an odd-sized chunk.
    QTest::newRow("odd chunk, unpadded")
        << riff(formatChunk(1, 16, 22050) + chunk("junk", "abc") + chunk("data", someData))
        << 1 << 16 << 22050 << someData;
    // What follows the data chunk must not end up in the buffer or make the file fail.
    QTest::newRow("trailing chunk after data")
        << riff(formatChunk(1, 16, 22050) + chunk("data", someData) + chunk("LIST", "INFO"))
        << 1 << 16 << 22050 << someData;
    // Twelve samples make two whole frames of six channels.
    QTest::newRow("six channels") << wave(6, 16, 22050, someData + someData + someData) << 6
                                  << 16 << 22050 << someData + someData + someData;
}

void TestWave::acceptedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(int, rate);
    QFETCH(QByteArray, data);
    const auto buffer = parse(bytes);
    QVERIFY(buffer);
    QCOMPARE(buffer->channelCount(), channels);
    QCOMPARE(buffer->bitsPerSample(), bits);
    QCOMPARE(buffer->sampleRate(), rate);
    QCOMPARE(buffer->dataLength(), data.size());
    QCOMPARE(dataOf(*buffer), data);
    // An accepted file must be playable, so it has a reader for its sample depth.
    QVERIFY(buffer->sampleReader());
}

void TestWave::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Both chunks are valid by themselves, so the rows built from them fail through order, absence
    // or cutting and not through their content.
    const QByteArray format = formatChunk(1, 16, 22050);
    const QByteArray data = chunk("data", someData);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not RIFF") << QByteArray("RIFX" + le32(36) + "WAVE" + format + data);
    QTest::newRow("not WAVE") << QByteArray("RIFF" + le32(36) + "AVI " + format + data);
    QTest::newRow("data before format") << riff(data + format);
    // The same list chunk is accepted after the format chunk; only its place in front is refused.
    QTest::newRow("list before format") << riff(chunk("LIST", "INFO") + format + data);
    // The cut falls inside the chunk's body, after its id and size.
    QTest::newRow("format cut short") << riff(format.left(15));
    QTest::newRow("no data chunk") << riff(format);
    QTest::newRow("no data, only a list") << riff(format + chunk("LIST", "INFO"));
    // Three bytes can't fill a chunk header, which takes 8: a four-letter id and a 32-bit size.
    QTest::newRow("chunk header cut short") << riff(format + "dat");
    QTest::newRow("empty data chunk") << riff(format + chunk("data", QByteArray()));
    // A chunk of size zero ends the parse, even though a good data chunk follows it.
    QTest::newRow("empty chunk before data") << riff(format + chunk("LIST", QByteArray()) + data);
    // Six bytes are two whole 24-bit frames, so it is the depth that gets the file rejected and
    // not an odd length.
    QTest::newRow("24-bit") << wave(1, 24, 22050, QByteArray(6, '\0'));
    QTest::newRow("4-bit") << wave(1, 4, 22050, QByteArray(6, '\0'));
    QTest::newRow("0-bit") << wave(2, 0, 22050, QByteArray(6, '\0'));
}

void TestWave::rejectedFiles()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!parse(bytes));
}

// An 18-byte format chunk (with its extension size) shifts every later chunk header by
// two bytes, so the data chunk is never found where it is.
void TestWave::longFormatChunkIsMisread()
{
    // The parser takes the two extension bytes and "da" for the next chunk's id, and "ta" with the
    // low half of the real size for its length.
    const QByteArray bytes = riff(formatChunk(1, 16, 22050, 2) + chunk("data", someData));
    const auto buffer = parse(bytes);
    // Either outcome is accepted, a null result or a buffer with other bytes; only a correct read
    // would fail.
    QVERIFY(!buffer || dataOf(*buffer) != someData);
}

void TestWave::parsingStartsAtCurrentPosition()
{
    QBuffer device;
    // The prefix is six bytes long, matching the seek below. A parser that went back to the start
    // of the device would find no RIFF there.
    device.setData("prefix" + mono16({5, 6, 7}));
    device.open(QIODevice::ReadOnly);
    QVERIFY(device.seek(6));
    const std::unique_ptr<AudioBuffer> buffer(AudioBuffer::fromWaveDevice(&device));
    QVERIFY(buffer);
    // The last of the three samples is compared, so an offset error in the data would show too.
    QCOMPARE(buffer->sample(2, 0), qint16(7));
}

void TestWave::closedDeviceIsRejected()
{
    QBuffer device;
    device.setData(mono16({5, 6, 7}));
    // The bytes are valid, but the device was never opened. A null device is refused in the same
    // way instead of crashing.
    QVERIFY(!AudioBuffer::fromWaveDevice(&device));
    QVERIFY(!AudioBuffer::fromWaveDevice(nullptr));
}

void TestWave::truncatedDataIsCompletedWithSilence_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("present");
    QTest::addColumn<char>("silence");
    QTest::newRow("16-bit") << 16 << samples16({1000, 2000}) << char(0);
    // 8-bit WAV samples are unsigned with their middle at 128, so silence is 0x80; zero would be
    // the lowest level.
    QTest::newRow("8-bit") << 8 << samples8({10, 20}) << char(0x80);
}

void TestWave::truncatedDataIsCompletedWithSilence()
{
    QFETCH(int, bits);
    QFETCH(QByteArray, present);
    QFETCH(char, silence);
    // The data chunk is put together by hand so that its size can promise 100 bytes while only 4
    // (16-bit) or 2 (8-bit) follow.
    const QByteArray bytes = riff(formatChunk(1, bits, 22050) + "data" + le32(100) + present);
    const auto buffer = parse(bytes);
    QVERIFY(buffer);
    // The length stays the promised one, and the missing 96 or 98 bytes are filled with the
    // silence value.
    QCOMPARE(buffer->dataLength(), 100);
    QCOMPARE(dataOf(*buffer), present + QByteArray(100 - present.size(), silence));
}

void TestWave::sampleReaders_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("expected");

    QTest::newRow("8-bit mono 128 is silence") << 1 << 8 << samples8({0, 128}) << 1 << 0 << 0;
    // An 8-bit sample is moved to a zero middle and scaled by 256: (0 - 128) * 256 = -32768.
    QTest::newRow("8-bit mono 0") << 1 << 8 << samples8({0, 128}) << 0 << 0 << -32768;
    // The highest 8-bit value gives 127 * 256 = 32512, a little short of the 16-bit maximum.
    QTest::newRow("8-bit mono 255") << 1 << 8 << samples8({255}) << 0 << 0 << 32512;
    QTest::newRow("8-bit stereo 128 is silence")
        << 2 << 8 << samples8({0, 255, 128, 128}) << 1 << 1 << 0;
    QTest::newRow("8-bit stereo right") << 2 << 8 << samples8({0, 255}) << 0 << 1 << 32512;
    QTest::newRow("16-bit mono") << 1 << 16 << samples16({7, -1234}) << 1 << 0 << -1234;
    QTest::newRow("16-bit mono extremes") << 1 << 16 << samples16({-32768}) << 0 << 0 << -32768;
    QTest::newRow("16-bit stereo left")
        << 2 << 16 << samples16({1, 2, 3, 4}) << 1 << 0 << 3;
    QTest::newRow("16-bit stereo right")
        << 2 << 16 << samples16({1, 2, 3, 4}) << 1 << 1 << 4;
    // Frame 1, channel 2 is sample 1 * 3 + 2 = 5 counted from zero, which holds 6.
    QTest::newRow("16-bit three channels")
        << 3 << 16 << samples16({1, 2, 3, 4, 5, 6}) << 1 << 2 << 6;
    // Floats are scaled by 32768, so 0.5 becomes 16384.
    QTest::newRow("float 0.5") << 1 << 32 << samplesFloat({0.5f}) << 0 << 0 << 16384;
    QTest::newRow("float -0.5") << 1 << 32 << samplesFloat({-0.5f}) << 0 << 0 << -16384;
    // 1.0 * 32768 is one more than a 16-bit sample can hold.
    QTest::newRow("float 1.0 wraps to -32768") << 1 << 32 << samplesFloat({1.0f}) << 0 << 0
                                               << -32768;
    // 2.5 * 32768 = 81920 would wrap to 16384 if only the low 16 bits were kept, so this row tells
    // the expected result apart from such a wrap.
    QTest::newRow("float 2.5 too") << 1 << 32 << samplesFloat({2.5f}) << 0 << 0 << -32768;
    QTest::newRow("float -1.0") << 1 << 32 << samplesFloat({-1.0f}) << 0 << 0 << -32768;
    // 0.99999 * 32768 is about 32767.67; rounding would give 32768 and leave the range.
    QTest::newRow("float just below 1.0 truncates")
        << 1 << 32 << samplesFloat({0.99999f}) << 0 << 0 << 32767;
    // The scaled value is about -0.66, which rounding or flooring would turn into -1.
    QTest::newRow("float truncates toward zero")
        << 1 << 32 << samplesFloat({-0.00002f}) << 0 << 0 << 0;
    QTest::newRow("float stereo right")
        << 2 << 32 << samplesFloat({0.0f, 0.25f}) << 0 << 1 << 8192;
}

void TestWave::sampleReaders()
{
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(QByteArray, data);
    QFETCH(int, frame);
    QFETCH(int, channel);
    QFETCH(int, expected);
    const auto buffer = parse(wave(channels, bits, 22050, data));
    QVERIFY(buffer);
    QCOMPARE(int(buffer->sample(frame, channel)), expected);
    // The reader is a plain function that takes the buffer as an argument; it must agree with
    // sample() for every row.
    QCOMPARE(int(buffer->sampleReader()(buffer.get(), frame, channel)), expected);
}

void TestWave::readerOnlyForKnownDepths_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("hasReader");
    QTest::newRow("mono 8") << 1 << 8 << true;
    QTest::newRow("stereo 16") << 2 << 16 << true;
    QTest::newRow("five 32") << 5 << 32 << true;
    QTest::newRow("mono 24") << 1 << 24 << false;
    QTest::newRow("stereo 64") << 2 << 64 << false;
}

void TestWave::readerOnlyForKnownDepths()
{
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(bool, hasReader);
    // Building the buffer directly gets past the parser, which would refuse a depth such as 24
    // bits before a reader could be asked for.
    const AudioBuffer buffer(qint16(channels), qint16(bits), 22050);
    QCOMPARE(buffer.sampleReader() != nullptr, hasReader);
}

void TestWave::setDataAllocatesOrFrees_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("hasData");
    QTest::newRow("positive") << 10 << true;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -3 << false;
}

void TestWave::setDataAllocatesOrFrees()
{
    QFETCH(int, size);
    QFETCH(bool, hasData);
    AudioBuffer buffer(1, 16, 22050);
    // Memory is allocated first, so the zero and negative rows show that a later call drops the
    // old block and leaves no stale pointer.
    buffer.setData(4);
    buffer.setData(size);
    // The length is reported as it was given, even when it is -3 and there is no data.
    QCOMPARE(buffer.dataLength(), size);
    QCOMPARE(buffer.data() != nullptr, hasData);
}

void TestWave::fromWaveFileReadsFileWithParent()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString path = directory.filePath("tone.wav");
    QVERIFY(write(path, mono16({3, 4, 5})));
    // The parent deletes the buffer when the test ends, so the raw pointer below must not be
    // deleted or put into a unique_ptr.
    QObject parent;
    AudioBuffer *buffer = AudioBuffer::fromWaveFile(path, &parent);
    QVERIFY(buffer);
    QCOMPARE(buffer->parent(), &parent);
    QCOMPARE(buffer->sample(1, 0), qint16(4));
}

void TestWave::fromWaveFileOfMissingFileIsNull()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(!AudioBuffer::fromWaveFile(directory.filePath("missing.wav")));
    // The directory exists but can't be read as a file, which must give null just like a missing
    // path.
    QVERIFY(!AudioBuffer::fromWaveFile(directory.path()));
}

QTEST_GUILESS_MAIN(TestWave)
#include "tst_wave.moc"
