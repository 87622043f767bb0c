#ifndef TAVIK_SPRITECLIPTEXT_H
#define TAVIK_SPRITECLIPTEXT_H

#include "level/spriteparameter.h"

#include <QList>
#include <QString>

class Level;

// Sprites as the editor puts them on the clipboard: a marker line, a line for each kind
// the sprites name ("kind <index> <image>") so that another level can find its own kind of
// the same image, then the sprites' lines exactly as a level file holds its instances.
class SpriteClipText
{
public:
    static const QString marker;

    static QString write(const QList<SpriteParameter> &sprites, const Level &level);

    // The sprites of such a text whose kinds the level has. A kind is the level's kind of
    // the same image, else the kind of the same index; the player's kind is never one.
    // A shot kind the level lacks becomes the kind's own default. Any other text, or a
    // line that is not a sprite's, gives no sprites at all.
    static QList<SpriteParameter> read(const QString &text, const Level &level);
};

#endif
