/*
 * Turns a sprite's parameters into text and back, and forces them into the ranges the game
 * accepts. The text holds bare values in a fixed order, so toText, fromText and the descriptor
 * list must change together.
 */
#include "level/spriteparameter.h"

#include "level/recordtext.h"
#include "level/valuerange.h"

#include <initializer_list>

namespace {

// Unlike a clamp, this does not pick the nearest value: a limitPolicy of -1 or 5 becomes 1, while
// a collisionPolicy of 5 becomes 0.
bool replaceIfNotAllowed(int &value, std::initializer_list<int> allowed, int replacement)
{
    for (int allowedValue : allowed) {
        if (value == allowedValue)
            return false;
    }
    value = replacement;
    return true;
}

}

// firedBy and instanceId are left out, so they do not survive a trip through the text.
QByteArray SpriteParameter::toText() const
{
    TokenString tokens = parameterTextTokens();
    tokens << shapeIndex << x << y << z << xSpeed << ySpeed
           << limitPolicy << collisionPolicy << fireIndex << fireDelay << lifePoints;
    return tokens.internalString;
}

void SpriteParameter::fromText(const QByteArray &text)
{
    TokenString tokens = parameterTextTokens(text);
    tokens >> shapeIndex >> x >> y >> z >> xSpeed >> ySpeed
           >> limitPolicy >> collisionPolicy >> fireIndex >> fireDelay >> lifePoints;
}

// Each check runs whatever the earlier ones found: xSpeed 25 and lifePoints 0 become 10 and 1 in
// one call. The shape index, x, y and the fire index are not checked here.
bool SpriteParameter::validate()
{
    bool changed = clampToRange(xSpeed, -10.0, 10.0);
    changed |= clampToRange(ySpeed, -10.0, 10.0);
    changed |= clampToRange(z, -20.0, 20.0);
    changed |= replaceIfNotAllowed(limitPolicy, {0, 1}, 1);
    changed |= replaceIfNotAllowed(collisionPolicy, {0, 1, 2}, 0);
    changed |= clampToRange(fireDelay, 0, 2000);
    changed |= clampToRange(lifePoints, 1, 20000);
    return changed;
}

// Compares firedBy and instanceId too, so two sprites with the same text can still differ.
bool operator==(const SpriteParameter &left, const SpriteParameter &right)
{
    return left.shapeIndex == right.shapeIndex && left.x == right.x && left.y == right.y
           && left.z == right.z && left.xSpeed == right.xSpeed && left.ySpeed == right.ySpeed
           && left.limitPolicy == right.limitPolicy
           && left.collisionPolicy == right.collisionPolicy
           && left.fireIndex == right.fireIndex && left.fireDelay == right.fireDelay
           && left.lifePoints == right.lifePoints && left.firedBy == right.firedBy
           && left.instanceId == right.instanceId;
}

bool operator!=(const SpriteParameter &left, const SpriteParameter &right)
{
    return !(left == right);
}
