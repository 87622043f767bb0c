/*
 * Builds the sound pages of the demo in the constructor: three tunes written as text are rendered
 * by MusicSynth, two effects come from SoundSynth, and WaveFile turns the signals into wave data.
 * add() stores each wave with its meta page, ten pages in all. The static name functions serve
 * both the constructor and levelSounds(), so a level refers to its sounds by the names they are
 * stored under.
 */
#include "demo/demosounds.h"

#include "demo/demoartwork.h"
#include "demo/metapage.h"
#include "demo/musicsynth.h"
#include "demo/soundsynth.h"
#include "demo/wavefile.h"

namespace {

MusicSynth::Tune firstTune()
{
    // The melody has one step per eighth: a note name starts a note, "-" holds it for another
    // eighth and "." is a rest. Eight steps fill a bar and each bar has one chord, so 8 chords
    // need 64 steps. At 120 beats a minute the 32 beats last 16 seconds.
    MusicSynth::Tune tune;
    tune.beatsPerMinute = 120;
    tune.chords = {"Am", "F", "C", "G", "Am", "F", "G", "E"};
    tune.melody = QStringLiteral("E5 - A4 C5 E5 - D5 C5  A4 - F4 A4 C5 - A4 -  "
                                 "G4 - C5 E5 G5 - E5 C5  D5 - B4 G4 D5 - . .  "
                                 "E5 - A5 - G5 E5 C5 E5  F5 - E5 D5 C5 - A4 -  "
                                 "B4 - D5 G5 F5 - D5 B4  G#4 - B4 E5 G#5 - E5 -");
    return tune;
}

MusicSynth::Tune secondTune()
{
    MusicSynth::Tune tune;
    tune.beatsPerMinute = 132;
    tune.chords = {"Dm", "Bb", "C", "A", "Dm", "Bb", "Gm", "A"};
    tune.melody = QStringLiteral("D5 . D5 F5 A5 - F5 D5  D5 - Bb4 D5 F5 - D5 -  "
                                 "E5 . E5 G5 C6 - G5 E5  C#5 - E5 A5 G5 F5 E5 C#5  "
                                 "D5 . D5 F5 A5 - C6 A5  Bb5 - A5 F5 D5 - F5 -  "
                                 "G5 - F5 D5 Bb4 - D5 G5  A5 - G5 E5 C#5 - A4 -");
    return tune;
}

MusicSynth::Tune thirdTune()
{
    MusicSynth::Tune tune;
    tune.beatsPerMinute = 140;
    tune.chords = {"Em", "C", "D", "B", "Em", "C", "Am", "B"};
    tune.melody = QStringLiteral("E5 E5 . E5 G5 - B5 -  C6 - B5 G5 E5 - G5 -  "
                                 "F#5 F#5 . F#5 A5 - D6 -  D#6 - B5 F#5 D#5 - B4 -  "
                                 "E5 G5 B5 E6 D6 B5 G5 E5  C6 - G5 E5 C5 - E5 G5  "
                                 "A5 - E5 C5 A4 C5 E5 A5  B5 - A5 F#5 D#5 - B4 .");
    return tune;
}

} // namespace

QStringList DemoSounds::levelSounds(int level)
{
    // Just the music depends on the level; the two effects are shared by all levels.
    return {musicName(level), explosionName(), hitName()};
}

QString DemoSounds::musicName(int level)
{
    return DemoArtwork::pageName(QStringLiteral("music%1.wav").arg(level));
}

QString DemoSounds::explosionName()
{
    return DemoArtwork::pageName(QStringLiteral("explosion.wav"));
}

QString DemoSounds::hitName()
{
    return DemoArtwork::pageName(QStringLiteral("hit.wav"));
}

DemoSounds::DemoSounds()
{
    // The list needs a tune for every level up to levelCount, as level 1 takes index 0 and level 3
    // takes index 2.
    const QList<MusicSynth::Tune> tunes = {firstTune(), secondTune(), thirdTune()};
    for (int level = 1; level <= levelCount; ++level)
        add(musicName(level), WaveFile::fromSignal(MusicSynth::render(tunes.at(level - 1))),
            QStringLiteral("The music loop of demo level %1, a small chiptune.").arg(level));
    add(explosionName(), WaveFile::fromSignal(SoundSynth::explosion()),
        QStringLiteral("The sound of an explosion in the demo levels."));
    add(hitName(), WaveFile::fromSignal(SoundSynth::hit()),
        QStringLiteral("The sound of a shot that hits a ship without destroying it."));
}

void DemoSounds::add(const QString &pageName, const QByteArray &wave, const QString &description)
{
    waves.append({pageName, wave, QStringLiteral("Demo sound")});
    // The meta page has the name of the wave page with ">meta" appended, so the two names must
    // change together.
    waves.append({pageName + QStringLiteral(">meta"), MetaPage::text(description),
                  QStringLiteral("Demo sound: author and licence")});
}
