/*
 * Turns float signals into 16-bit samples and writes them behind a 44-byte RIFF header, in memory.
 */
#include "demo/wavefile.h"

#include <QDataStream>
#include <QIODevice>
#include <QtMath>

namespace {

// The stream writes as many bytes as the type has, so the quint16 types are part of the header
// layout.
constexpr quint16 pcmFormat = 1;
constexpr quint16 channels = 1;
constexpr quint16 bitsPerSample = 16;
constexpr quint16 bytesPerFrame = channels * bitsPerSample / 8;

void writeTag(QDataStream &out, const char *tag)
{
    // Raw writing matters: the stream operator for strings would put a length before the
    // characters.
    out.writeRawData(tag, 4);
}

} // namespace

QByteArray WaveFile::fromSamples(const QVector<qint16> &samples)
{
    const quint32 dataSize = quint32(samples.size()) * bytesPerFrame;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    writeTag(out, "RIFF");
    // This size leaves out the first 8 bytes: 22050 samples are 44100 data bytes and give 44136.
    out << quint32(36 + dataSize);
    writeTag(out, "WAVE");
    writeTag(out, "fmt ");
    out << quint32(16) << pcmFormat << channels << quint32(sampleRate)
        << quint32(sampleRate * bytesPerFrame) << bytesPerFrame << bitsPerSample;
    writeTag(out, "data");
    out << dataSize;
    for (qint16 sample : samples)
        out << sample;
    return bytes;
}

QByteArray WaveFile::fromSignal(const QVector<float> &signal)
{
    return fromSamples(toPcm(signal));
}

QVector<qint16> WaveFile::toPcm(const QVector<float> &signal)
{
    QVector<qint16> samples;
    samples.reserve(signal.size());
    // Clamping comes before the conversion so that no value overflows: 2.0 becomes 32767, -1.0
    // becomes -32767.
    for (float value : signal)
        samples << qint16(qRound(qBound(-1.0f, value, 1.0f) * 32767.0f));
    return samples;
}
