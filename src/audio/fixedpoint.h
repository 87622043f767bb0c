#ifndef TAVIK_FIXEDPOINT_H
#define TAVIK_FIXEDPOINT_H

#include <QtGlobal>

#include <climits>

// Marks the sample loops: on x86-64 with GCC they are also compiled for AVX2 and the
// processor picks its version at load time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define GE_SAMPLE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define GE_SAMPLE_LOOP
#endif

// The mixer's fixed-point conventions: volumes with 4096 for 1.0, positions and
// increments in frames times 4096, at an output rate of 22050 frames per second.
namespace GE::FixedPoint {

constexpr int fractionBits = 12;
constexpr int one = 1 << fractionBits;
constexpr int fractionMask = one - 1;
constexpr int outputRate = 22050;

// Truncated toward zero; values beyond 32 bits (and NaN, as 0) are held to the range
// instead of being undefined.
inline int truncated(double value)
{
    if (!(value == value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

inline int fromReal(double value)
{
    return truncated(value * one);
}

// The low 16 bits of (sample * volume) >> fractionBits, put together from the two halves
// of the product: written so, the compiler vectorises it as two 16-bit multiplications
// instead of widening every sample to 32 bits and narrowing it back.
inline qint16 scaledNarrow(qint16 sample, qint16 volume)
{
    const auto low = static_cast<quint16>(static_cast<unsigned>(static_cast<quint16>(sample))
                                          * static_cast<quint16>(volume));
    const auto high = static_cast<quint16>((int(sample) * volume) >> 16);
    return static_cast<qint16>(static_cast<quint16>(high << (16 - fractionBits))
                               | (low >> fractionBits));
}

} // namespace GE::FixedPoint

#endif
