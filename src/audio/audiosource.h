#ifndef TAVIK_AUDIOSOURCE_H
#define TAVIK_AUDIOSOURCE_H

#include <QObject>

namespace GE {

// Anything that produces interleaved stereo 16-bit samples at 22050 frames per second.
class AudioSource : public QObject
{
    Q_OBJECT

public:
    explicit AudioSource(QObject *parent = nullptr);

    // True when the mixer may delete this source now.
    virtual bool isDisposable() const;
    // Writes up to sampleCount interleaved samples (half as many frames) to target and
    // returns how many were written.
    virtual int fillSamples(qint16 *target, int sampleCount) = 0;
};

} // namespace GE

#endif
