/*
 * Keeps a sprite's rectangle inside the shared edit rectangle, one axis at a time.
 */
#include "game/editrect.h"

#include "level/spriteparameter.h"

EditRect editRect;

namespace {

void clampAxis(double &position, double low, double high, int size)
{
    if (position < low)
        position = low;
    // Tested last, so a size wider than the range ends below low.
    if (position > high - size)
        position = high - size;
}

}

void clampToEditRect(SpriteParameter &parameter, int width, int height)
{
    clampAxis(parameter.x, editRect.left, editRect.right, width);
    clampAxis(parameter.y, editRect.top, editRect.bottom, height);
}
