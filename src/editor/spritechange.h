#ifndef TAVIK_SPRITECHANGE_H
#define TAVIK_SPRITECHANGE_H

#include "level/spriteparameter.h"

#include <QPointer>

class Sprite;

// One sprite's values before and after an edit.
struct SpriteChange
{
    QPointer<Sprite> sprite;
    SpriteParameter before;
    SpriteParameter after;
};

#endif
