#ifndef TAVIK_DEMOLEVELS_H
#define TAVIK_DEMOLEVELS_H

#include "demo/demofile.h"
#include "level/level.h"

#include <QList>
#include <QString>

class DemoArtwork;

// The demo levels, chained by their next level, and the two level templates: the one
// the server gives for a new level page and the one the editor starts from.
class DemoLevels
{
public:
    static constexpr int count = 3;

    static QString levelName(int number);      // "en/Level<number>.tvk"
    static QString levelTitle(int number);
    static QString newLevelTemplateName();     // "en/create.tvk"
    static QString editorTemplateName();       // "template.tvk"

    explicit DemoLevels(const DemoArtwork &artwork);

    const Level &level(int number) const { return levels.at(number - 1); }
    QList<DemoFile> files() const;

private:
    Level firstLevel() const;
    Level secondLevel() const;
    Level thirdLevel() const;
    Level newLevelTemplate() const;
    Level editorTemplate() const;
    Level emptyLevel(int number, double scrollingSpeed, const char *backgroundColor) const;

    QList<SpriteKind> kinds;
    QList<Level> levels;
    Level newLevel;
    Level editorLevel;
};

#endif
