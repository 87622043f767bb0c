#ifndef TAVIK_GAMEFONTS_H
#define TAVIK_GAMEFONTS_H

#include <QFont>
#include <QString>

// The fonts the game writes with: the score, the pause label and the result screen.
// Each is loaded from its file (the DejaVu fonts of Debian's fonts-dejavu-core) rather
// than matched by family name among the fonts a machine happens to have, and hinting and
// smoothing are fixed rather than taken from the system's font settings, so that a frame
// of the game looks the same on every machine.
class GameFonts
{
public:
    static QFont score();
    static QFont pause();
    static QFont result();

private:
    static QFont fromFile(const QString &fileName, const QString &fallbackFamily, int pointSize);
    static QString loadedFamily(const QString &fileName, const QString &fallbackFamily);
};

#endif
