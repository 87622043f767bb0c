#ifndef TAVIK_AUDIOMIXER_H
#define TAVIK_AUDIOMIXER_H

#include "audio/audiosource.h"

#include <QList>
#include <QMutex>

#include <memory>

namespace GE {

// Sums the samples of every attached source, each scaled by one master volume (4096 for
// 1.0). The sum wraps around in 16 bits; nothing saturates. Sources that become
// disposable are deleted in the pass in which they finished. While paused it gives no
// samples and its sources keep their places.
class AudioMixer : public AudioSource
{
    Q_OBJECT

public:
    explicit AudioMixer(QObject *parent = nullptr);
    ~AudioMixer() override;

    // Takes ownership; false for a null source.
    bool attachSource(AudioSource *source);
    // Hands ownership back; false if the source was not attached.
    bool detachSource(AudioSource *source);
    // Deletes every source.
    void clearSources();
    int sourceCount() const;

    float absoluteVolume() const;
    float generalVolume() const;
    int volume() const { return masterVolume; }
    bool isPaused() const;

    int fillSamples(qint16 *target, int sampleCount) override;

Q_SIGNALS:
    void absoluteVolumeChanged(float volume);
    void generalVolumeChanged(float volume);

public Q_SLOTS:
    void setAbsoluteVolume(float volume);
    // Shares the volume among the sources attached now.
    void setGeneralVolume(float volume);
    void setPaused(bool pause);

private:
    void reserveMixBuffer(int sampleCount);
    // Adds one source's samples to target; true if the source is to be deleted.
    bool mixSource(AudioSource *source, qint16 *target, int sampleCount);

    QList<AudioSource *> sources;
    std::unique_ptr<qint16[]> mixBuffer;
    int mixBufferSize = 0;
    mutable QMutex lock;
    int masterVolume = 4096;
    bool paused = false;
};

} // namespace GE

#endif
