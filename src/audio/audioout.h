#ifndef TAVIK_AUDIOOUT_H
#define TAVIK_AUDIOOUT_H

#include <QObject>

#include <memory>

class QAudioSink;
class QIODevice;
class QuickTimer;

namespace GE {

class AudioSource;

// Plays a source on the default audio output: on every 1 ms tick it fills all the space
// the device reports free (at most one send buffer) with 22050 Hz stereo 16-bit samples.
// Without an output device it stays silent. A pause holds the device where it is (what it
// has buffered plays on resuming) and stops pulling samples.
class AudioOut : public QObject
{
    Q_OBJECT

public:
    static constexpr int sendBufferSize = 32768;
    static constexpr int deviceBufferBytes = 32768;
    static constexpr int tickInterval = 1;

    explicit AudioOut(AudioSource *source, QObject *parent = nullptr);
    ~AudioOut() override;

    void setRunning(bool run);
    bool isRunning() const { return running; }
    // Only a running output pauses; stopping it ends the pause.
    void setPaused(bool pause);
    bool isPaused() const { return paused; }
    // Null when no output device was found.
    QAudioSink *audioSink() const { return output; }

public Q_SLOTS:
    void tick();

private:
    void createOutput();

    QuickTimer *timer = nullptr;
    QAudioSink *output = nullptr;
    QIODevice *device = nullptr;
    AudioSource *source;
    std::unique_ptr<qint16[]> sendBuffer;
    bool running = false;
    bool paused = false;
};

} // namespace GE

#endif
