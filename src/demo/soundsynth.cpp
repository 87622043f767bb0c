/*
 * Computes two sound effects sample by sample as float signals at WaveFile::sampleRate. Each
 * effect mixes noise and oscillators under decaying envelopes and passes the result through
 * finished(), which limits the level and fades the end. The random generators have fixed seeds, so
 * repeated calls give the same samples. Filters and phases carry state from one sample to the
 * next, so the loops must run in order.
 */
#include "demo/soundsynth.h"

#include "demo/wavefile.h"

#include <QRandomGenerator>
#include <QtMath>

#include <cmath>

namespace {

int sampleCount(double seconds)
{
    // The fraction is cut off: 0.01 s is 220.5 samples and gives 220.
    return int(seconds * WaveFile::sampleRate);
}

// One-pole low-pass filter with a cut-off that may change from sample to sample.
class LowPass
{
public:
    float next(float input, double cutoffHz)
    {
        // For a positive cut-off the coefficient lies between 0 and 1, so the state moves towards
        // the input without overshooting. At 200 Hz it is about 0.055, at 3000 Hz about 0.57.
        const double coefficient = 1.0 - qExp(-2.0 * M_PI * cutoffHz / WaveFile::sampleRate);
        state += float(coefficient) * (input - state);
        return state;
    }

private:
    float state = 0.0f;
};

float attack(double time, double length)
{
    return time < length ? float(time / length) : 1.0f;
}

float noiseValue(QRandomGenerator &random)
{
    return float(random.generateDouble() * 2.0 - 1.0);
}

// Rounds off the peaks and fades the last milliseconds out, so that nothing clips and
// the sound ends without a click.
QVector<float> finished(QVector<float> signal)
{
    // A signal shorter than the fade is faded over its whole length, and an empty one gives a fade
    // of 0 and skips the loop.
    const int fade = qMin(int(signal.size()), sampleCount(0.01));
    for (int index = 0; index < signal.size(); ++index) {
        const int left = int(signal.size()) - index;
        const float gain = left < fade ? float(left) / fade : 1.0f;
        signal[index] = 0.9f * std::tanh(signal[index]) * gain;
    }
    return signal;
}

} // namespace

QVector<float> SoundSynth::explosion()
{
    QRandomGenerator random(11);
    LowPass rumble;
    LowPass crackle;
    QVector<float> signal(sampleCount(0.9));
    double thumpPhase = 0.0;
    for (int index = 0; index < signal.size(); ++index) {
        const double time = double(index) / WaveFile::sampleRate;
        const float noise = noiseValue(random);
        const float body = rumble.next(noise, 200.0 + 2800.0 * qExp(-time * 6.0)) * 2.2f;
        const float grit = crackle.next(noise, 5000.0) * float(qExp(-time * 18.0)) * 0.5f;
        // The pitch falls from 118 towards 38 Hz, so the phase is summed step by step; multiplying
        // the current frequency by the time would bend the pitch wrongly.
        thumpPhase += 2.0 * M_PI * (38.0 + 80.0 * qExp(-time * 14.0)) / WaveFile::sampleRate;
        const float thump = float(qSin(thumpPhase) * qExp(-time * 7.0)) * 0.55f;
        const float envelope = attack(time, 0.004) * float(qExp(-time * 4.2));
        signal[index] = (body + grit) * envelope * 0.7f + thump;
    }
    return finished(signal);
}

QVector<float> SoundSynth::hit()
{
    QRandomGenerator random(23);
    QVector<float> signal(sampleCount(0.14));
    double phase = 0.0;
    for (int index = 0; index < signal.size(); ++index) {
        const double time = double(index) / WaveFile::sampleRate;
        phase += 2.0 * M_PI * (300.0 + 1200.0 * qExp(-time * 30.0)) / WaveFile::sampleRate;
        // The sign of the sine makes a square wave, while the ring below runs at 2.7 times its
        // pitch, which is no whole multiple and sounds metallic.
        const float tone = qSin(phase) >= 0.0 ? 0.5f : -0.5f;
        const float ring = float(qSin(phase * 2.7)) * 0.25f;
        const float noise = noiseValue(random) * float(qExp(-time * 80.0)) * 0.35f;
        const float envelope = attack(time, 0.002) * float(qExp(-time * 28.0));
        signal[index] = (tone + ring + noise) * envelope * 0.7f;
    }
    return finished(signal);
}
