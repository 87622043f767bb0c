#ifndef TAVIK_WAVEFILE_H
#define TAVIK_WAVEFILE_H

#include <QByteArray>
#include <QVector>

// A RIFF WAVE file of 16-bit signed mono PCM.
class WaveFile
{
public:
    static constexpr int sampleRate = 22050;

    static QByteArray fromSamples(const QVector<qint16> &samples);
    // Samples in -1 .. 1; values beyond are clipped.
    static QByteArray fromSignal(const QVector<float> &signal);
    static QVector<qint16> toPcm(const QVector<float> &signal);
};

#endif
