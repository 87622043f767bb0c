/*
 * Turns one stored sample into a signed 16-bit value, given a buffer, a frame and a channel. Each
 * reader joins a decoder for the sample format with a template that finds the sample's bytes, and
 * readerFor() picks the reader from the channel count and bit depth. The readers check no bounds,
 * so the caller must keep frame and channel inside the buffer.
 */
#ifndef TAVIK_SAMPLEREADERS_H
#define TAVIK_SAMPLEREADERS_H

#include "audio/audiobuffer.h"

#include <QtEndian>

#include <cstring>

// The per-format sample readers of AudioBuffer. They are inline so that the render
// loops, instantiated once per reader, compile them into the loop body.
namespace GE::SampleReaders {

inline qint16 fromUnsigned8(const char *sample)
{
    // Unsigned 8-bit sound is silent at 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    return static_cast<qint16>((static_cast<unsigned char>(*sample) - 128) * 256);
}

inline qint16 fromSigned16(const char *sample)
{
    return qFromLittleEndian<qint16>(sample);
}

// Truncated toward zero; anything that does not fit 16 bits (1.0 and above, NaN) reads
// as -32768.
inline qint16 fromFloat32(const char *sample)
{
    float value;
    const quint32 bits = qFromLittleEndian<quint32>(sample);
    std::memcpy(&value, &bits, sizeof value);
    const float scaled = value * 32768.0f;
    if (!(scaled > -32769.0f && scaled < 32768.0f))
        return -32768;
    return static_cast<qint16>(scaled);
}

// The channel is ignored, so left and right both get the single stored sample.
template <int bytes, qint16 (*decode)(const char *)>
qint16 readMono(const AudioBuffer *buffer, int frame, int)
{
    return decode(buffer->data() + static_cast<qsizetype>(frame) * bytes);
}

template <int bytes, qint16 (*decode)(const char *)>
qint16 readInterleaved(const AudioBuffer *buffer, int frame, int channel)
{
    // Frame 10, channel 1 of 16-bit stereo is sample 21, at byte 42.
    const qsizetype index = static_cast<qsizetype>(frame) * buffer->channelCount() + channel;
    return decode(buffer->data() + index * bytes);
}

constexpr AudioBuffer::SampleReader mono8 = readMono<1, fromUnsigned8>;
constexpr AudioBuffer::SampleReader mono16 = readMono<2, fromSigned16>;
constexpr AudioBuffer::SampleReader mono32 = readMono<4, fromFloat32>;
constexpr AudioBuffer::SampleReader interleaved8 = readInterleaved<1, fromUnsigned8>;
constexpr AudioBuffer::SampleReader interleaved16 = readInterleaved<2, fromSigned16>;
constexpr AudioBuffer::SampleReader interleaved32 = readInterleaved<4, fromFloat32>;

inline AudioBuffer::SampleReader readerFor(int channelCount, int bitsPerSample)
{
    const bool mono = channelCount == 1;
    switch (bitsPerSample) {
    case 8:
        return mono ? mono8 : interleaved8;
    case 16:
        return mono ? mono16 : interleaved16;
    case 32:
        return mono ? mono32 : interleaved32;
    // Other depths, such as 24 bits, have no reader, so callers must test for null.
    default:
        return nullptr;
    }
}

} // namespace GE::SampleReaders

#endif
