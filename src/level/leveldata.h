#ifndef TAVIK_LEVELDATA_H
#define TAVIK_LEVELDATA_H

#include "level/spritekind.h"

#include <QByteArray>
#include <QList>

// The global values of a level, its sound files and its sprite kinds.
struct LevelData
{
    double levelLength = -1000.0;   // y at which the level ends; the level scrolls towards -y
    double scrollingSpeed = 0.2;    // pixels per frame
    int nextInstanceId = 0;
    QByteArray backgroundColor;     // colour name or #rrggbb
    QByteArray nextLevel;           // page name of the following level; empty = none
    QList<QByteArray> soundFiles;   // 0 music, 1 explosion, 2 shot hit without explosion
    QList<SpriteKind> kinds;        // in index order

    // The parameter-table form: length, speed, colour, three sound files and the next
    // level. Missing sound files and an empty next level are written as one space so
    // that every cell shows a value; reading such a space back adds no sound file (only
    // an empty one before a sound file that was filled in) and leaves the next level empty.
    QByteArray toText() const;
    void fromText(const QByteArray &text);

    // The level-file form, with every sound file and every kind.
    QByteArray toLine() const;
    void fromLine(const QByteArray &line);

    bool validate();
};

#endif
