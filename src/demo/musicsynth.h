#ifndef TAVIK_MUSICSYNTH_H
#define TAVIK_MUSICSYNTH_H

#include <QString>
#include <QStringList>
#include <QVector>

// A small chiptune band: bass, chord arpeggio, lead and drums, rendered into a loop
// that joins seamlessly (the tails of the last notes run on into its beginning).
class MusicSynth
{
public:
    struct Tune
    {
        int beatsPerMinute = 120;
        // One chord a bar of four beats: a root note name and "m" for minor ("Am", "Bb", "F#").
        QStringList chords;
        // The lead, eight eighth notes a bar, separated by spaces: a note name with
        // octave ("A4", "C#5", "Bb4"), "-" to hold the previous note, "." for silence.
        QString melody;
    };

    static QVector<float> render(const Tune &tune);
};

#endif
