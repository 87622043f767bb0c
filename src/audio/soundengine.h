#ifndef TAVIK_SOUNDENGINE_H
#define TAVIK_SOUNDENGINE_H

#include "audio/audiomixer.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace GE {
class AudioBuffer;
class AudioOut;
} // namespace GE

// The client's one way to play sounds: a numbered set of loaded wave files, each playable
// any number of times at once. An index means what the loader of the list decided.
class SoundEngine : public QObject
{
    Q_OBJECT

public:
    static constexpr float enabledVolume = 0.2f;

    explicit SoundEngine(QObject *parent = nullptr);
    ~SoundEngine() override;

    GE::AudioMixer &audioMixer() { return mixer; }
    GE::AudioOut *audioOut() const { return output; }
    int bufferCount() const { return static_cast<int>(buffers.size()); }
    // Null outside the loaded list and for a file that could not be loaded.
    GE::AudioBuffer *buffer(int index) const;
    bool isPaused() const;

public Q_SLOTS:
    void playSound(int index, int repeatCount);
    void stopAllSounds();
    void loadWavFiles(const QStringList &filesList);
    void unloadFiles();
    // Either way a pause ends: enabling plays again, disabling stops the output.
    void enableSound(bool enable);
    // Holds every playing sound where it is; resuming goes on from there.
    void setPaused(bool pause);

private:
    GE::AudioMixer mixer;
    GE::AudioOut *output;
    // One entry per file of the last list, null where a file could not be loaded.
    std::vector<std::unique_ptr<GE::AudioBuffer>> buffers;
};

#endif
