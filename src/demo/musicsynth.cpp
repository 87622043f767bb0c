/*
 * Renders a tune to samples: render() goes through the chords, one per bar, and adds bass,
 * arpeggio and drums for each, then lays the melody over the whole. All voices are summed into the
 * one signal of Renderer, whose length follows from the tempo and the number of chords. finished()
 * limits the sum at the end, so it has to come after every voice.
 */
#include "demo/musicsynth.h"

#include "demo/wavefile.h"

#include <QRandomGenerator>
#include <QtMath>

#include <cmath>

namespace {

constexpr int eighthsPerBar = 8;

// Semitone of a note letter with its accidental; -1 when the text is no note.
int semitoneOf(const QString &name)
{
    // The position of a letter is its semitone above C, the spaces standing for the black keys: C
    // is 0, E 4, F 5 and B 11.
    static const QString letters = QStringLiteral("C D EF G A B");
    if (name.isEmpty())
        return -1;
    int semitone = letters.indexOf(name.at(0).toUpper());
    if (semitone < 0)
        return -1;
    if (name.size() > 1 && name.at(1) == QLatin1Char('#'))
        ++semitone;
    else if (name.size() > 1 && name.at(1) == QLatin1Char('b'))
        --semitone;
    // Brings the results of accidentals at the ends back into 0 to 11: "Cb" gives 11 instead of
    // -1.
    return (semitone + 12) % 12;
}

// MIDI number of a note name with octave: "A4" is 69.
int midiOf(const QString &name)
{
    const int semitone = semitoneOf(name);
    // The octave is the single last digit, which also works after an accidental: "C#5" is 12 * 6 +
    // 1 = 73.
    const int octave = name.right(1).toInt();
    return semitone < 0 ? -1 : 12 * (octave + 1) + semitone;
}

double frequencyOf(int midi)
{
    // Equal temperament: 12 semitones double the frequency, so 69 is 440 Hz and 81 is 880 Hz.
    return 440.0 * qPow(2.0, (midi - 69) / 12.0);
}

struct Chord
{
    int root = 0;  // semitone
    bool minor = false;
};

Chord chordOf(const QString &name)
{
    // "Am" gives root 9 and minor, "Bb" root 10 and major.
    return {semitoneOf(name), name.endsWith(QLatin1Char('m'))};
}

// A note to render: start and length in samples, pitch, voice.
struct Note
{
    int start = 0;
    int length = 0;
    double frequency = 0.0;
};

class Renderer
{
public:
    // An eighth lasts 30 / beatsPerMinute seconds, a quarter of a second at 120. The member eighth
    // must stay declared before signal, whose size is computed from it.
    Renderer(const MusicSynth::Tune &tune)
        : eighth(WaveFile::sampleRate * 30 / tune.beatsPerMinute),
          signal(eighth * eighthsPerBar * int(tune.chords.size()), 0.0f)
    {
    }

    void addBass(const Chord &chord, int bar);
    void addArpeggio(const Chord &chord, int bar);
    void addDrums(int bar);
    void addMelody(const QString &melody);
    QVector<float> finished() const;

private:
    using Wave = float (*)(double phase);
    void addTone(const Note &note, Wave wave, float volume, double release, bool vibrato);
    void addKick(int start);
    void addNoise(int start, double seconds, double decay, float volume, bool bright);
    // Indexes past the end wrap to the start, so the tail of the last notes sounds at the
    // beginning and the loop repeats without a gap. The signal must not be empty, so a tune needs
    // at least one chord.
    void mix(int index, float value) { signal[index % signal.size()] += value; }

    const int eighth;
    QVector<float> signal;
    // The fixed seed makes the drum noise the same on every run.
    QRandomGenerator random{5};
};

float triangleWave(double phase)
{
    const double cycle = phase - qFloor(phase);
    return float(cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle);
}

float pulseWave(double phase)
{
    return phase - qFloor(phase) < 0.25 ? 0.8f : -0.8f;
}

float narrowPulseWave(double phase)
{
    return phase - qFloor(phase) < 0.125 ? 0.7f : -0.3f;
}

// Adds one note that fades out over the release time after its length, so it may overlap the next
// one.
void Renderer::addTone(const Note &note, Wave wave, float volume, double release, bool vibrato)
{
    const int releaseSamples = int(release * WaveFile::sampleRate);
    double phase = 0.0;
    for (int offset = 0; offset < note.length + releaseSamples; ++offset) {
        const double time = double(offset) / WaveFile::sampleRate;
        const double wobble = vibrato && time > 0.12 ? 1.0 + 0.004 * qSin(2 * M_PI * 5.5 * time) : 1.0;
        // The phase is summed up sample by sample, because the vibrato changes the frequency;
        // computing it from the time would make the wave jump.
        phase += note.frequency * wobble / WaveFile::sampleRate;
        // Rises within 5 milliseconds, which avoids a click, then sinks from full level towards
        // 0.75.
        float envelope = qMin(1.0f, float(time / 0.005)) * (0.75f + 0.25f * float(qExp(-time * 8.0)));
        if (offset >= note.length)
            envelope *= 1.0f - float(offset - note.length) / releaseSamples;
        mix(note.start + offset, wave(phase) * envelope * volume);
    }
}

void Renderer::addKick(int start)
{
    double phase = 0.0;
    const int length = int(0.16 * WaveFile::sampleRate);
    for (int offset = 0; offset < length; ++offset) {
        const double time = double(offset) / WaveFile::sampleRate;
        // The pitch drops quickly from 155 Hz towards 45 Hz, which gives the thump of a drum.
        phase += (45.0 + 110.0 * qExp(-time * 30.0)) / WaveFile::sampleRate;
        mix(start + offset, float(qSin(2 * M_PI * phase) * qExp(-time * 18.0)) * 0.35f);
    }
}

void Renderer::addNoise(int start, double seconds, double decay, float volume, bool bright)
{
    float previous = 0.0f;
    const int length = int(seconds * WaveFile::sampleRate);
    for (int offset = 0; offset < length; ++offset) {
        const double time = double(offset) / WaveFile::sampleRate;
        const float noise = float(random.generateDouble() * 2.0 - 1.0);
        // The difference between neighbouring samples weakens the low frequencies and leaves a
        // hiss.
        const float value = bright ? noise - previous : noise;
        previous = noise;
        mix(start + offset, value * float(qExp(-time * decay)) * volume);
    }
}

void Renderer::addBass(const Chord &chord, int bar)
{
    // Semitones above the root: the root itself, the fifth (7) and the octave (12), one for each
    // eighth of the bar.
    static const int pattern[eighthsPerBar] = {0, 0, 12, 0, 7, 0, 12, 7};
    // 36 is the C two octaves below middle C; for "Am" the root is 45, an A at 110 Hz.
    const int root = 36 + chord.root;
    for (int step = 0; step < eighthsPerBar; ++step) {
        const Note note{(bar * eighthsPerBar + step) * eighth, eighth * 3 / 4,
                        frequencyOf(root + pattern[step])};
        addTone(note, triangleWave, 0.30f, 0.02, false);
    }
}

void Renderer::addArpeggio(const Chord &chord, int bar)
{
    const int root = 60 + chord.root;
    // The third decides between minor and major. "Am" plays 69, 72, 76 and 81, four times in a bar
    // of 16 sixteenths.
    const int intervals[4] = {0, chord.minor ? 3 : 4, 7, 12};
    const int sixteenth = eighth / 2;
    for (int step = 0; step < 2 * eighthsPerBar; ++step) {
        const Note note{bar * eighthsPerBar * eighth + step * sixteenth, sixteenth / 2,
                        frequencyOf(root + intervals[step % 4])};
        addTone(note, narrowPulseWave, 0.045f, 0.03, false);
    }
}

void Renderer::addDrums(int bar)
{
    const int barStart = bar * eighthsPerBar * eighth;
    for (int beat = 0; beat < 4; ++beat) {
        const int start = barStart + 2 * beat * eighth;
        // Kick on the first and third beat, noise on the second and fourth, and a short hiss on
        // the eighth after every beat.
        if (beat % 2 == 0)
            addKick(start);
        else
            addNoise(start, 0.14, 22.0, 0.16f, false);
        addNoise(start + eighth, 0.035, 90.0, 0.07f, true);
    }
}

void Renderer::addMelody(const QString &melody)
{
    // Empty parts are skipped, so the double spaces between bars do not count as steps.
    const QStringList steps = melody.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Note note;
    auto play = [this, &note]() {
        if (note.length > 0)
            addTone(note, pulseWave, 0.11f, 0.05, true);
        note.length = 0;
    };
    for (int step = 0; step < steps.size(); ++step) {
        const QString &text = steps.at(step);
        if (text == QLatin1String("-")) {
            note.length += eighth;
            continue;
        }
        // The length of a note is known only when the next step is not "-", so it is played then,
        // and the last one after the loop. In "E5 - A4" the E5 lasts 1 7/8 eighths.
        play();
        const int midi = midiOf(text);
        // The note stops an eighth of its step early to separate repeated notes. A "." is no note,
        // so the length stays 0 and the step is silent.
        if (midi >= 0)
            note = {step * eighth, eighth - eighth / 8, frequencyOf(midi)};
    }
    play();
}

QVector<float> Renderer::finished() const
{
    QVector<float> result = signal;
    for (float &value : result)
        value = 0.8f * std::tanh(value);
    return result;
}

} // namespace

QVector<float> MusicSynth::render(const Tune &tune)
{
    Renderer renderer(tune);
    for (int bar = 0; bar < tune.chords.size(); ++bar) {
        const Chord chord = chordOf(tune.chords.at(bar));
        renderer.addBass(chord, bar);
        renderer.addArpeggio(chord, bar);
        renderer.addDrums(bar);
    }
    renderer.addMelody(tune.melody);
    return renderer.finished();
}
