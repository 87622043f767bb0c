/*
 * Builds RIFF wave files in memory and hands each stage back as a QByteArray. Sample values become
 * little-endian bytes, wave puts them in a data chunk behind a format chunk, and riff wraps both;
 * mono16 and sine16 run the whole chain in one call. The pieces are not checked against each
 * other, so a caller can combine sizes and data that disagree.
 */
#ifndef TAVIK_TESTS_WAVEFILE_H
#define TAVIK_TESTS_WAVEFILE_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>

// Builds wave files byte by byte, so that tests can also make broken ones.
namespace WaveFile {

inline QByteArray le16(int value)
{
    char bytes[2];
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes);
    return QByteArray(bytes, 2);
}

inline QByteArray le32(qint64 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(value), bytes);
    return QByteArray(bytes, 4);
}

inline QByteArray chunk(const QByteArray &identifier, const QByteArray &body)
{
    // The size field counts the body alone, not the eight bytes of identifier and size in front of
    // it.
    return identifier + le32(body.size()) + body;
}

// A PCM format chunk; extraBytes makes it longer than the plain 16 bytes.
inline QByteArray formatChunk(int channels, int bits, int rate, int extraBytes = 0)
{
    // Bytes per frame: 2 channels of 16 bits give 4, so a rate of 22050 gives 88200 bytes per
    // second below.
    const int blockAlign = channels * bits / 8;
    QByteArray body = le16(bits == 32 ? 3 : 1) + le16(channels) + le32(rate)
                      + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
    body += QByteArray(extraBytes, '\0');
    return chunk("fmt ", body);
}

inline QByteArray riff(const QByteArray &chunks)
{
    // The 4 counts the WAVE tag, which belongs to the RIFF body.
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}

inline QByteArray wave(int channels, int bits, int rate, const QByteArray &data)
{
    return riff(formatChunk(channels, bits, rate) + chunk("data", data));
}

inline QByteArray samples16(const QList<int> &samples)
{
    QByteArray data;
    for (int sample : samples)
        data += le16(sample);
    return data;
}

inline QByteArray samples8(const QList<int> &samples)
{
    QByteArray data;
    for (int sample : samples)
        data += char(static_cast<unsigned char>(sample));
    return data;
}

inline QByteArray samplesFloat(const QList<float> &samples)
{
    QByteArray data;
    for (float sample : samples) {
        quint32 bits;
        // Copies the bit pattern of the float; a cast to an integer would convert the value
        // instead.
        std::memcpy(&bits, &sample, sizeof bits);
        data += le32(bits);
    }
    return data;
}

inline QByteArray mono16(const QList<int> &samples, int rate = 22050)
{
    return wave(1, 16, rate, samples16(samples));
}

// frames frames of a sine of the given frequency and peak, 16-bit mono.
inline QByteArray sine16(int frames, double frequency, int peak, int rate = 22050)
{
    QList<int> samples;
    samples.reserve(frames);
    for (int frame = 0; frame < frames; ++frame)
        samples.append(int(std::lround(peak * std::sin(2 * M_PI * frequency * frame / rate))));
    return mono16(samples, rate);
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace WaveFile

#endif
