#ifndef TAVIK_SPRITEPARAMETER_H
#define TAVIK_SPRITEPARAMETER_H

#include <QByteArray>

// The parameters of one sprite: of an instance placed in a level, of a kind's new
// sprites, of a shot. Positions are scene pixels, speeds pixels per frame, delays frames.
struct SpriteParameter
{
    int shapeIndex = 0;        // kind index; 0 is the player
    double x = 0.0;            // top-left corner
    double y = 0.0;
    double z = 0.0;            // only sprites of equal z collide
    double xSpeed = 0.0;
    double ySpeed = 0.0;
    int limitPolicy = 0;       // 0 blocked at the window limit, 1 leaves and is destroyed
    int collisionPolicy = 0;   // 0 no reaction, 1 destroyed, 2 destroyed indirectly
    int fireIndex = 0;         // kind index of the shots
    int fireDelay = 0;         // 0 never fires
    int lifePoints = 1;
    int firedBy = -1;          // shapeIndex of the firing sprite, -1 when not fired
    int instanceId = 0;

    // The eleven values from shapeIndex to lifePoints, each closed by ';'.
    QByteArray toText() const;
    // Missing values keep the current ones.
    void fromText(const QByteArray &text);
    // Clamps the values into their ranges; true if any was changed.
    bool validate();
};

bool operator==(const SpriteParameter &left, const SpriteParameter &right);
bool operator!=(const SpriteParameter &left, const SpriteParameter &right);

#endif
