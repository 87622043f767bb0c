#ifndef TAVIK_AUDIOBUFFERPLAYINSTANCE_H
#define TAVIK_AUDIOBUFFERPLAYINSTANCE_H

#include "audio/audiosource.h"

namespace GE {

class AudioBuffer;

// One playing of an AudioBuffer, with its own read position, speed (resampled by linear
// interpolation), left and right volume and loop count. Positions and increments are
// frames times 4096, volumes are 4096 for 1.0.
class AudioBufferPlayInstance : public AudioSource
{
    Q_OBJECT

public:
    explicit AudioBufferPlayInstance(AudioBuffer *buffer = nullptr, QObject *parent = nullptr);

    bool isDisposable() const override;
    int fillSamples(qint16 *target, int sampleCount) override;
    // Writes frameCount interpolated stereo frames from the current position on, with
    // no regard for the buffer's end; 0 if the buffer's format has no reader.
    int renderFrames(qint16 *target, int frameCount);

    AudioBuffer *buffer() const { return playedBuffer; }
    bool isFinished() const { return finishedFlag; }
    void setDisposeWhenFinished(bool dispose) { disposable = dispose; }
    qint64 position() const { return readPosition; }
    int increment() const { return step; }
    int leftVolume() const { return left; }
    int rightVolume() const { return right; }
    int loopCount() const { return loops; }

Q_SIGNALS:
    void finished();

public Q_SLOTS:
    void playBuffer(GE::AudioBuffer *buffer, int loopCount = 0);
    void playBuffer(GE::AudioBuffer *buffer, float volume, float speed, int loopCount = 0);
    void setLoopCount(int count);
    void setSpeed(float speed);
    void setLeftVolume(float volume);
    void setRightVolume(float volume);
    void stop();

private:
    // The last frame that may start an interpolation interval, minus one; <= 0 for a
    // buffer too short to play.
    int lastFrame() const;
    // Renders up to frames frames of the current pass; returns how many, -1 if none could be.
    int renderPass(qint16 *target, int frames, int last);
    // True when the end of the buffer is reached and the instance has now stopped.
    bool passEnded(int last);

    AudioBuffer *playedBuffer = nullptr;
    bool finishedFlag = false;
    bool disposable = true;
    // 64 bits so that buffers longer than 2^19 frames (about 24 s at 22050 Hz) play.
    qint64 readPosition = 0;
    int step = 0;
    int left = 4096;
    int right = 4096;
    int loops = 0;
};

} // namespace GE

#endif
