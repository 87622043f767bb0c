/*
 * Plays an AudioBuffer as interleaved 16-bit stereo at a chosen speed and volume. fillSamples()
 * cuts a request into passes over the buffer: renderPass() limits each to what is left,
 * renderFrames() runs a loop specialised for the sample format, and passEnded() decides whether to
 * repeat. Position, step and volumes are fixed-point numbers in which 4096 stands for 1.0. When
 * playing ends, stop() drops the buffer, and further requests yield 0 samples.
 */
#include "audio/audiobufferplayinstance.h"

#include "audio/audiobuffer.h"
#include "audio/fixedpoint.h"
#include "audio/samplereaders.h"

#include <type_traits>

namespace GE {

namespace {

using FixedPoint::fractionBits;
using FixedPoint::fractionMask;
using FixedPoint::one;
using Reader = AudioBuffer::SampleReader;

// A working copy of the playing state. The loops advance only position, which renderFrames()
// stores back afterwards.
struct Voice
{
    const AudioBuffer *buffer;
    qint64 position;
    int increment;
    int left;
    int right;
};

// Stores the low 16 bits: the mixer wraps around instead of clipping. Every sample fits
// 16 bits, an interpolated one too (it lies between its two neighbours).
template <typename Volume>
inline qint16 scaled(int sample, Volume volume)
{
    if constexpr (std::is_same_v<Volume, qint16>)
        return FixedPoint::scaledNarrow(static_cast<qint16>(sample), volume);
    else
        return static_cast<qint16>((static_cast<qint64>(sample) * volume) >> fractionBits);
}

template <Reader read>
inline int interpolated(const AudioBuffer *buffer, int frame, int fraction, int channel)
{
    // A weighted mean of two neighbours: samples 100 and 200 at fraction 1024 give (100 * 3072 +
    // 200 * 1024) >> 12 = 125. Frame + 1 is read even at fraction 0, so it must exist.
    return (read(buffer, frame, channel) * (one - fraction)
            + read(buffer, frame + 1, channel) * fraction)
           >> fractionBits;
}

template <Reader read, bool stereo, typename Volume>
GE_SAMPLE_LOOP void interpolate(Voice &voice, qint16 *target, int frames)
{
    const auto left = static_cast<Volume>(voice.left);
    const auto right = static_cast<Volume>(voice.right);
    for (int k = 0; k < frames; ++k) {
        const int frame = static_cast<int>(voice.position >> fractionBits);
        const int fraction = static_cast<int>(voice.position & fractionMask);
        const int first = interpolated<read>(voice.buffer, frame, fraction, 0);
        const int second = stereo ? interpolated<read>(voice.buffer, frame, fraction, 1) : first;
        target[2 * k] = scaled(first, left);
        target[2 * k + 1] = scaled(second, right);
        voice.position += voice.increment;
    }
}

// Speed 1.0 from a whole frame: every interpolation weight is 0 or 4096, so each sample
// is read as it is, with the same result as interpolate().
template <Reader read, bool stereo, typename Volume>
GE_SAMPLE_LOOP void copy(Voice &voice, qint16 *target, int frames)
{
    const auto left = static_cast<Volume>(voice.left);
    const auto right = static_cast<Volume>(voice.right);
    const int start = static_cast<int>(voice.position >> fractionBits);
    for (int k = 0; k < frames; ++k) {
        const qint16 first = read(voice.buffer, start + k, 0);
        const qint16 second = stereo ? read(voice.buffer, start + k, 1) : first;
        target[2 * k] = scaled(first, left);
        target[2 * k + 1] = scaled(second, right);
    }
    // The same advance as that many steps of 1.0, so the caller cannot tell which loop ran.
    voice.position += static_cast<qint64>(frames) * one;
}

inline bool fits16(int volume)
{
    return volume >= -32768 && volume <= 32767;
}

template <Reader read, bool stereo>
void render(Voice &voice, qint16 *target, int frames)
{
    // Both sides must fit, as one Volume type serves both. The limit of 32767 is a volume just
    // under 8.0.
    const bool narrow = fits16(voice.left) && fits16(voice.right);
    // Speed 1.0 alone is not enough: after a change of speed the position may lie between two
    // frames, and then it has to be interpolated.
    if (voice.increment == one && (voice.position & fractionMask) == 0) {
        if (narrow)
            copy<read, stereo, qint16>(voice, target, frames);
        else
            copy<read, stereo, int>(voice, target, frames);
    } else if (narrow) {
        interpolate<read, stereo, qint16>(voice, target, frames);
    } else {
        interpolate<read, stereo, int>(voice, target, frames);
    }
}

using Renderer = void (*)(Voice &, qint16 *, int);

template <Reader read>
Renderer rendererOf(bool stereo)
{
    return stereo ? render<read, true> : render<read, false>;
}

// A buffer of exactly two channels is heard in stereo; of any other, channel 0 on both sides.
Renderer rendererFor(Reader reader, int channelCount)
{
    using namespace SampleReaders;
    const bool stereo = channelCount == 2;
    if (reader == mono8)
        return rendererOf<mono8>(false);
    if (reader == mono16)
        return rendererOf<mono16>(false);
    if (reader == mono32)
        return rendererOf<mono32>(false);
    if (reader == interleaved8)
        return rendererOf<interleaved8>(stereo);
    if (reader == interleaved16)
        return rendererOf<interleaved16>(stereo);
    if (reader == interleaved32)
        return rendererOf<interleaved32>(stereo);
    // Also reached for a null reader; renderFrames() then reports 0 frames.
    return nullptr;
}

} // namespace

AudioBufferPlayInstance::AudioBufferPlayInstance(AudioBuffer *buffer, QObject *parent)
    : AudioSource(parent)
{
    if (buffer)
        playBuffer(buffer, 1.0f, 1.0f, 0);
}

bool AudioBufferPlayInstance::isDisposable() const
{
    return finishedFlag && disposable;
}

// Checks no bounds: the caller makes sure that frameCount frames can be read from the current
// position. renderPass() does so.
int AudioBufferPlayInstance::renderFrames(qint16 *target, int frameCount)
{
    const Renderer renderer =
        playedBuffer ? rendererFor(playedBuffer->sampleReader(), playedBuffer->channelCount())
                     : nullptr;
    if (!renderer)
        return 0;
    Voice voice{playedBuffer, readPosition, step, left, right};
    renderer(voice, target, frameCount);
    readPosition = voice.position;
    return frameCount;
}

int AudioBufferPlayInstance::fillSamples(qint16 *target, int sampleCount)
{
    if (!playedBuffer)
        return 0;
    const int last = lastFrame();
    // Two frames or fewer leave nothing to play, so the source finishes at once.
    if (last <= 0) {
        stop();
        return 0;
    }
    int frames = sampleCount / 2;
    int done = 0;
    while (frames > 0) {
        // A step of 0 is replaced by normal speed. It can still be 0 afterwards, for example with
        // a sample rate of 0, which the next test catches.
        if (step == 0)
            setSpeed(1.0f);
        // No step, a backward step or one longer than the whole buffer: the pass could
        // never produce a frame and, looping, would repeat without end.
        if (step <= 0 || static_cast<qint64>(last) * one < step) {
            stop();
            break;
        }
        const int rendered = renderPass(target + 2 * done, frames, last);
        // Negative means that frames were left but none could be rendered; going on would loop
        // forever. Zero only means that the pass is over.
        if (rendered < 0)
            break;
        done += rendered;
        if (passEnded(last))
            break;
        frames -= rendered;
    }
    return 2 * done;
}

int AudioBufferPlayInstance::lastFrame() const
{
    const int bytesPerFrame = playedBuffer->bitsPerSample() / 8 * playedBuffer->channelCount();
    // Two frames are held back: 4000 bytes of 16-bit stereo are 1000 frames, giving 998.
    // Interpolation reads one frame ahead, and since renderPass() ignores the fraction of the
    // position, small steps can reach frame 998 itself and so read 999, the last one.
    return bytesPerFrame == 0 ? 0 : playedBuffer->dataLength() / bytesPerFrame - 2;
}

int AudioBufferPlayInstance::renderPass(qint16 *target, int frames, int last)
{
    // The whole steps that fit before the end: from frame 990 to 998 at step 8192 (double speed)
    // it is 8 * 4096 / 8192 = 4.
    const qint64 toEnd = (last - (readPosition >> fractionBits)) * one / step;
    if (toEnd <= 0) {
        // Less than one step is left. Moving to the end lets passEnded() see the pass as finished;
        // otherwise the loop in fillSamples() would stay here.
        readPosition = static_cast<qint64>(last) * one;
        return 0;
    }
    const int wanted = frames < toEnd ? frames : static_cast<int>(toEnd);
    const int rendered = renderFrames(target, wanted);
    return rendered == 0 ? -1 : rendered;
}

bool AudioBufferPlayInstance::passEnded(int last)
{
    if ((readPosition >> fractionBits) < last)
        return false;
    // Subtracted rather than set to 0, so that an overshoot carries into the next pass: 998.5
    // becomes 0.5 and the loop keeps its timing.
    readPosition -= static_cast<qint64>(last) * one;
    if (loops > 0)
        --loops;
    // Counts of 0 and 1 both play once, 2 plays twice, and a negative count is never reduced and
    // repeats until stopped.
    if (loops != 0)
        return false;
    stop();
    return true;
}

void AudioBufferPlayInstance::playBuffer(AudioBuffer *buffer, int loopCount)
{
    // Volumes and step stay as they were, even if the new buffer has another sample rate;
    // setSpeed() computes the step anew.
    playedBuffer = buffer;
    loops = loopCount;
    readPosition = 0;
}

void AudioBufferPlayInstance::playBuffer(AudioBuffer *buffer, float volume, float speed,
                                         int loopCount)
{
    left = right = FixedPoint::fromReal(volume);
    // Must come before setSpeed(), which needs the buffer's sample rate and does nothing without a
    // buffer.
    playedBuffer = buffer;
    setSpeed(speed);
    loops = loopCount;
    readPosition = 0;
}

void AudioBufferPlayInstance::setLoopCount(int count)
{
    loops = count;
}

void AudioBufferPlayInstance::setSpeed(float speed)
{
    if (!playedBuffer)
        return;
    // At speed 1.0 a buffer with half the output rate gets step 2048, so each of its frames spans
    // two output frames.
    step = FixedPoint::truncated(double(one) * playedBuffer->sampleRate() * speed
                                 / FixedPoint::outputRate);
}

void AudioBufferPlayInstance::setLeftVolume(float volume)
{
    left = FixedPoint::fromReal(volume);
}

void AudioBufferPlayInstance::setRightVolume(float volume)
{
    right = FixedPoint::fromReal(volume);
}

void AudioBufferPlayInstance::stop()
{
    // Cleared before the signal, so that a slot already finds the source finished. Callers must
    // not use the buffer after stop().
    playedBuffer = nullptr;
    finishedFlag = true;
    Q_EMIT finished();
}

} // namespace GE
