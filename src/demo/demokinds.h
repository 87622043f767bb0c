#ifndef TAVIK_DEMOKINDS_H
#define TAVIK_DEMOKINDS_H

#include "level/spritekind.h"

#include <QList>

class DemoArtwork;

// The sprite kinds shared by every demo level, in index order. Kind 0 is the player;
// shots, enemies and scenery follow.
class DemoKinds
{
public:
    enum Index {
        Player,
        Laser,
        Scout,
        Fighter,
        Bomber,
        Bullet,
        BulletLeft,
        BulletRight,
        Plasma,
        Asteroid,
        Mothership,
        Pod,
        Star,
        Planet,
        Count
    };

    // Scenery is drawn behind the ships and never collides with them.
    static constexpr double starDepth = -10.0;
    static constexpr double planetDepth = -9.0;

    static QList<SpriteKind> build(const DemoArtwork &artwork);
};

#endif
