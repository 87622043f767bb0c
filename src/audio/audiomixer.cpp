/*
 * Mixes the attached sources into one stereo stream: fillSamples() clears the target, then
 * mixSource() pulls each source into the shared mixBuffer and adds it scaled by masterVolume. The
 * source list and the pause flag are guarded by one non-recursive lock, held for a whole mixing
 * pass, so an attached source must not call the mixer's locking methods from its own fillSamples()
 * or destructor. Sources belong to the mixer until they are detached.
 */
#include "audio/audiomixer.h"

#include "audio/fixedpoint.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <type_traits>

namespace GE {

using FixedPoint::fractionBits;
using FixedPoint::one;

namespace {

// Adds in 16 bits, wrapping around. A volume that fits 16 bits is vectorised.
template <typename Volume>
GE_SAMPLE_LOOP void addScaled(const qint16 *samples, Volume volume, qint16 *target, int count)
{
    for (int i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<Volume, qint16>) {
            const qint16 added = FixedPoint::scaledNarrow(samples[i], volume);
            target[i] = static_cast<qint16>(target[i] + added);
        } else {
            // The product is widened to 64 bits because the volume may exceed 16 bits: sample 1000
            // at volume 40960 (10.0) adds 40960000 >> 12 = 10000.
            const auto added = (static_cast<qint64>(samples[i]) * volume) >> fractionBits;
            target[i] = static_cast<qint16>(target[i] + added);
        }
    }
}

} // namespace

AudioMixer::AudioMixer(QObject *parent) : AudioSource(parent)
{
}

AudioMixer::~AudioMixer()
{
    clearSources();
}

bool AudioMixer::attachSource(AudioSource *source)
{
    if (!source)
        return false;
    const QMutexLocker locker(&lock);
    sources.append(source);
    return true;
}

bool AudioMixer::detachSource(AudioSource *source)
{
    const QMutexLocker locker(&lock);
    return sources.removeOne(source);
}

void AudioMixer::clearSources()
{
    const QMutexLocker locker(&lock);
    qDeleteAll(sources);
    sources.clear();
}

int AudioMixer::sourceCount() const
{
    const QMutexLocker locker(&lock);
    return static_cast<int>(sources.size());
}

float AudioMixer::absoluteVolume() const
{
    return float(masterVolume) / one;
}

float AudioMixer::generalVolume() const
{
    return float(masterVolume) * float(sourceCount()) / one;
}

void AudioMixer::setAbsoluteVolume(float volume)
{
    masterVolume = FixedPoint::fromReal(volume);
    Q_EMIT absoluteVolumeChanged(float(masterVolume));
}

void AudioMixer::setGeneralVolume(float volume)
{
    const int count = sourceCount();
    // Four sources at volume 1.0 give a master of 1 * (4096 / 4) = 1024. With no source attached,
    // a volume other than 0 leaves the master as it was, which also avoids dividing by zero.
    if (volume == 0.0f)
        masterVolume = 0;
    else if (count > 0)
        masterVolume = FixedPoint::truncated(double(volume) * (one / count));
    qDebug().nospace() << "Volume : " << masterVolume;
    Q_EMIT generalVolumeChanged(float(masterVolume));
}

bool AudioMixer::isPaused() const
{
    const QMutexLocker locker(&lock);
    return paused;
}

void AudioMixer::setPaused(bool pause)
{
    const QMutexLocker locker(&lock);
    paused = pause;
}

int AudioMixer::fillSamples(qint16 *target, int sampleCount)
{
    const QMutexLocker locker(&lock);
    if (paused || sources.isEmpty())
        return 0;
    reserveMixBuffer(sampleCount);
    std::fill_n(target, qMax(0, sampleCount), qint16(0));
    for (auto it = sources.begin(); it != sources.end();) {
        if (mixSource(*it, target, sampleCount)) {
            delete *it;
            it = sources.erase(it);
        } else {
            ++it;
        }
    }
    // Where a source gave fewer samples the cleared target stays silent, so the full count is
    // valid.
    return sampleCount;
}

void AudioMixer::reserveMixBuffer(int sampleCount)
{
    if (mixBufferSize >= sampleCount)
        return;
    mixBuffer.reset(new qint16[sampleCount]);
    mixBufferSize = sampleCount;
}

bool AudioMixer::mixSource(AudioSource *source, qint16 *target, int sampleCount)
{
    const int count = source->fillSamples(mixBuffer.get(), sampleCount);
    // A volume of 0.2 is 819 and takes the 16-bit loop; 8.0 is 32768 and needs the wide one.
    if (masterVolume >= -32768 && masterVolume <= 32767)
        addScaled(mixBuffer.get(), static_cast<qint16>(masterVolume), target, count);
    else
        addScaled(mixBuffer.get(), masterVolume, target, count);
    // Asked only after the samples are added, so that a finishing source's last ones are still
    // heard.
    return source->isDisposable();
}

} // namespace GE
