/*
 * Plays numbered wave files through one mixer, which the audio output pulls from. Playing
 * instances point to the loaded buffers, so the mixer's sources are cleared before any buffer is
 * freed.
 */
#include "audio/soundengine.h"

#include "audio/audiobuffer.h"
#include "audio/audiobufferplayinstance.h"
#include "audio/audioout.h"

SoundEngine::SoundEngine(QObject *parent)
    : QObject(parent),
      output(new GE::AudioOut(&mixer, this))
{
}

SoundEngine::~SoundEngine()
{
    // The output goes first, so that no tick pulls from the mixer during the teardown.
    delete output;
    unloadFiles();
}

GE::AudioBuffer *SoundEngine::buffer(int index) const
{
    return index >= 0 && index < bufferCount() ? buffers[index].get() : nullptr;
}

void SoundEngine::playSound(int index, int repeatCount)
{
    GE::AudioBuffer *sound = buffer(index);
    if (!sound)
        return;
    if (GE::AudioBufferPlayInstance *instance = sound->play(&mixer))
        instance->setLoopCount(repeatCount);
}

void SoundEngine::stopAllSounds()
{
    mixer.clearSources();
}

void SoundEngine::loadWavFiles(const QStringList &filesList)
{
    unloadFiles();
    buffers.reserve(filesList.size());
    for (const QString &filePath : filesList)
        buffers.emplace_back(GE::AudioBuffer::fromWaveFile(filePath));
}

void SoundEngine::unloadFiles()
{
    stopAllSounds();
    buffers.clear();
}

void SoundEngine::enableSound(bool enable)
{
    if (enable) {
        output->setRunning(true);
        // Has an effect only on a running output, so it must follow setRunning().
        output->setPaused(false);
        mixer.setAbsoluteVolume(enabledVolume);
    } else {
        mixer.setAbsoluteVolume(0.0f);
        output->setRunning(false);
    }
    mixer.setPaused(false);
}

bool SoundEngine::isPaused() const
{
    // The mixer is asked because a stopped output ignores setPaused().
    return mixer.isPaused();
}

void SoundEngine::setPaused(bool pause)
{
    mixer.setPaused(pause);
    output->setPaused(pause);
}
