#ifndef TAVIK_SOUNDSYNTH_H
#define TAVIK_SOUNDSYNTH_H

#include <QVector>

// The sound effects of the demo levels, synthesised at the wave file's sample rate.
class SoundSynth
{
public:
    // Filtered noise whose brightness falls away, over a low thump: about 0.9 s.
    static QVector<float> explosion();
    // A short falling metallic blip: a shot that hits without destroying.
    static QVector<float> hit();
};

#endif
