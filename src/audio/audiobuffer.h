#ifndef TAVIK_AUDIOBUFFER_H
#define TAVIK_AUDIOBUFFER_H

#include <QObject>

#include <memory>

class QFile;
class QIODevice;

namespace GE {

class AudioBufferPlayInstance;
class AudioMixer;

// One decoded wave file: its data chunk, unchanged, with the format to read it. A buffer
// read from a file may keep the file mapped for its samples: the file must then not be
// shortened while the buffer lives (files are replaced, never rewritten in place).
class AudioBuffer : public QObject
{
    Q_OBJECT

public:
    // Reads sample (frame, channel) in the buffer's format; no bounds are checked.
    using SampleReader = qint16 (*)(const AudioBuffer *buffer, int frame, int channel);

    AudioBuffer(qint16 channelCount, qint16 bitsPerSample, int sampleRate,
                QObject *parent = nullptr);
    ~AudioBuffer() override;

    // Parses a RIFF wave stream from the device's current position; null if it is no
    // wave this mixer can play. Nothing is reported.
    static AudioBuffer *fromWaveDevice(QIODevice *device, QObject *parent = nullptr);
    static AudioBuffer *fromWaveFile(const QString &filePath, QObject *parent = nullptr);

    // Replaces the data by an uninitialised block of size bytes (none if size <= 0).
    void setData(int size);
    // A new instance playing this buffer once at volume 1.0 and speed 1.0, owned by the
    // mixer; null if the mixer refuses it. The buffer must outlive its instances.
    AudioBufferPlayInstance *play(AudioMixer *mixer);

    char *data() const { return samples; }
    int dataLength() const { return length; }
    qint16 channelCount() const { return channels; }
    qint16 bitsPerSample() const { return bits; }
    int sampleRate() const { return rate; }
    // Null for a format without a reader (a bit depth other than 8, 16 or 32).
    SampleReader sampleReader() const { return reader; }
    qint16 sample(int frame, int channel) const { return reader(this, frame, channel); }

private:
    // A buffer of the stream's format and data length, with no data yet; null if the
    // stream is no wave this mixer can play. The stream is left at the data.
    static AudioBuffer *fromWaveHeader(QIODevice *device, QObject *parent);

    std::unique_ptr<char[]> dataBlock;
    std::unique_ptr<QFile> mappedFile;
    char *samples = nullptr;
    int length = 0;
    qint16 channels;
    qint16 bits;
    int rate;
    SampleReader reader;
};

} // namespace GE

#endif
