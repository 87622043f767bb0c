/*
 * Remembers which arrow keys are down and derives an axis's sign from the latest event and the
 * opposite key's stored state.
 */
#include "game/playerinput.h"

#include <Qt>

namespace {

int direction(bool pressed, int pressedSign, bool otherHeld)
{
    if (pressed)
        return pressedSign;
    // With Left still held, releasing Right gives -1; with neither held, 0.
    return otherHeld ? -pressedSign : 0;
}

}

bool PlayerInput::press(int key, bool pressed)
{
    switch (key) {
    case Qt::Key_Left:
        left = pressed;
        return true;
    case Qt::Key_Right:
        right = pressed;
        return true;
    case Qt::Key_Up:
        up = pressed;
        return true;
    case Qt::Key_Down:
        down = pressed;
        return true;
    default:
        return false;
    }
}

void PlayerInput::reset()
{
    *this = PlayerInput();
}

int PlayerInput::horizontalAfter(int key, bool pressed) const
{
    // Any key but Left counts as Right, so callers must pass a horizontal key.
    return key == Qt::Key_Left ? direction(pressed, -1, right) : direction(pressed, 1, left);
}

int PlayerInput::verticalAfter(int key, bool pressed) const
{
    return key == Qt::Key_Up ? direction(pressed, -1, down) : direction(pressed, 1, up);
}
