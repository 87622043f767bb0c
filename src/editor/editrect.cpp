/*
 * Shifts a sprite's corner inside the edges, axis by axis: x 290, width 40 and right edge 300 give
 * 260.
 */
#include "editor/editrect.h"

#include "level/spriteparameter.h"

namespace {

void clampAxis(double &position, double low, double high, int size)
{
    if (position < low)
        position = low;
    if (position > high - size)
        position = high - size;
}

}

void EditRect::clamp(SpriteParameter &parameter, int width, int height) const
{
    clampAxis(parameter.x, left, right, width);
    clampAxis(parameter.y, top, bottom, height);
}
