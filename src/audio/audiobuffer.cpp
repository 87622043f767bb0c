/*
 * Loads RIFF wave data into buffers the mixer can play. Both loaders go through fromWaveHeader(),
 * which checks the format and leaves the device at the first sample byte. The samples then end up
 * either in a block the buffer owns or in a mapping of the file, and one pointer serves readers
 * for both cases. play() wraps a buffer in a new instance and hands that to the mixer.
 */
#include "audio/audiobuffer.h"

#include "audio/audiobufferplayinstance.h"
#include "audio/audiomixer.h"
#include "audio/samplereaders.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <climits>
#include <cstring>

namespace GE {

namespace {

struct WaveFormat
{
    qint16 channelCount = 0;
    qint16 bitsPerSample = 0;
    int sampleRate = 0;
};

bool readTag(QIODevice *device, const char *expected)
{
    return device->read(4) == QByteArray(expected, 4);
}

bool readNumber(QIODevice *device, int size, quint32 *number)
{
    // The zeros fill the upper bytes when size is below 4: the two bytes 01 02 give 0x0201, or
    // 513. A size above 4 would overrun the array.
    char bytes[4] = {0, 0, 0, 0};
    if (device->read(bytes, size) != size)
        return false;
    *number = qFromLittleEndian<quint32>(bytes);
    return true;
}

bool readHeader(QIODevice *device)
{
    quint32 riffSize;
    return readTag(device, "RIFF") && readNumber(device, 4, &riffSize)
           && readTag(device, "WAVE") && readTag(device, "fmt ");
}

// Exactly the 16 bytes of a plain PCM format chunk, whatever size it declares.
bool readFormat(QIODevice *device, WaveFormat *format)
{
    const QByteArray chunk = device->read(20);
    if (chunk.size() != 20)
        return false;
    const char *bytes = chunk.constData();
    // The chunk begins with its own 4-byte size, so each field lies 4 bytes further than in the
    // format proper: channels at 2 + 4, rate at 4 + 4, bits at 14 + 4.
    format->channelCount = qFromLittleEndian<qint16>(bytes + 6);
    format->sampleRate = qFromLittleEndian<qint32>(bytes + 8);
    format->bitsPerSample = qFromLittleEndian<qint16>(bytes + 18);
    return true;
}

// Skips every chunk up to the data chunk and returns its size, or 0 on failure.
quint32 findDataChunk(QIODevice *device)
{
    for (;;) {
        const QByteArray identifier = device->read(4);
        quint32 size;
        // The end of the stream gives a short identifier, which is what ends the loop when there
        // is no data chunk.
        if (identifier.size() != 4 || !readNumber(device, 4, &size))
            return 0;
        if (identifier == "data")
            return size;
        if (size == 0)
            return 0;
        device->skip(size);
    }
}

// A file that ends before its declared data size is completed with silence.
void readData(QIODevice *device, AudioBuffer *buffer)
{
    // A read error returns -1; taken as 0 bytes, it turns the whole block into silence.
    const qint64 read = qMax<qint64>(0, device->read(buffer->data(), buffer->dataLength()));
    // 8-bit wave samples are unsigned with their middle at 0x80; the wider ones are signed, with
    // silence at 0.
    const char silence = buffer->bitsPerSample() == 8 ? char(0x80) : char(0);
    std::memset(buffer->data() + read, silence, buffer->dataLength() - read);
}

} // namespace

AudioBuffer::AudioBuffer(qint16 channelCount, qint16 bitsPerSample, int sampleRate,
                         QObject *parent)
    : QObject(parent),
      channels(channelCount),
      bits(bitsPerSample),
      rate(sampleRate),
      reader(SampleReaders::readerFor(channelCount, bitsPerSample))
{
}

// Defined here because the header only declares QFile, and destroying mappedFile needs the
// complete type.
AudioBuffer::~AudioBuffer() = default;

AudioBuffer *AudioBuffer::fromWaveDevice(QIODevice *device, QObject *parent)
{
    std::unique_ptr<AudioBuffer> buffer(fromWaveHeader(device, parent));
    if (!buffer)
        return nullptr;
    buffer->setData(buffer->length);
    readData(device, buffer.get());
    return buffer.release();
}

// The samples of a file that holds its whole data chunk stay in the file, mapped: no
// memory is filled with a copy of them.
AudioBuffer *AudioBuffer::fromWaveFile(const QString &filePath, QObject *parent)
{
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<AudioBuffer> buffer(fromWaveHeader(file.get(), parent));
    if (!buffer)
        return nullptr;
    const qint64 start = file->pos();
    // Mapped only if the file really holds all the declared bytes: with 1000 bytes and data from
    // 44 on, up to 956. Touching pages past the end of a file could crash, so shorter files take
    // the reading path. The mapping is private: writes through data() do not reach the file.
    uchar *mapped = file->size() - start >= buffer->length
                        ? file->map(start, buffer->length, QFileDevice::MapPrivateOption)
                        : nullptr;
    if (!mapped) {
        buffer->setData(buffer->length);
        readData(file.get(), buffer.get());
        return buffer.release();
    }
    file->close();
    // A mapping outlives close() but not the QFile object, so the buffer keeps that object for as
    // long as it uses the samples.
    buffer->mappedFile = std::move(file);
    buffer->samples = reinterpret_cast<char *>(mapped);
    return buffer.release();
}

AudioBuffer *AudioBuffer::fromWaveHeader(QIODevice *device, QObject *parent)
{
    WaveFormat format;
    if (!device || !device->isOpen() || !readHeader(device) || !readFormat(device, &format))
        return nullptr;
    const quint32 dataSize = findDataChunk(device);
    // The data length is a signed 32-bit count of bytes.
    if (dataSize == 0 || dataSize > INT_MAX)
        return nullptr;
    // Refused here because sample() calls the reader without testing it for null.
    if (!SampleReaders::readerFor(format.channelCount, format.bitsPerSample))
        return nullptr;
    auto *buffer = new AudioBuffer(format.channelCount, format.bitsPerSample,
                                   format.sampleRate, parent);
    buffer->length = static_cast<int>(dataSize);
    return buffer;
}

void AudioBuffer::setData(int size)
{
    // Pointers taken earlier from data() are invalid after this, whether they led into the mapping
    // or into the old block.
    mappedFile.reset();
    dataBlock.reset(size > 0 ? new char[size] : nullptr);
    samples = dataBlock.get();
    length = size;
}

AudioBufferPlayInstance *AudioBuffer::play(AudioMixer *mixer)
{
    auto *instance = new AudioBufferPlayInstance(this);
    if (mixer && mixer->attachSource(instance))
        return instance;
    // Without a mixer, or when it refuses, ownership was not handed over, so the instance is freed
    // here.
    delete instance;
    return nullptr;
}

} // namespace GE
