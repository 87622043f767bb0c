/*
 * Builds the table of sprite kinds by walking the indexes from 0 up to Count and assembling each
 * kind from its movement defaults, its picture and its explosion. The index is at once the id, the
 * shape index and the place in the returned list, so levels and firing kinds can refer to a kind
 * by that number alone.
 */
#include "demo/demokinds.h"

#include "demo/demoartwork.h"

namespace {

enum Limit { Blocked = 0, Leaves = 1 };
// Ships and rocks are Destroyable, shots are Vanishing, and stars and planets are Untouchable.
enum Collision { Untouchable = 0, Destroyable = 1, Vanishing = 2 };

// The defaults of a kind: how its sprites move, collide, fire and how much they take.
SpriteParameter behaviour(int index, double ySpeed, int collision, int lifePoints)
{
    SpriteParameter parameter;
    parameter.shapeIndex = index;
    parameter.ySpeed = ySpeed;
    parameter.limitPolicy = Leaves;
    parameter.collisionPolicy = collision;
    parameter.lifePoints = lifePoints;
    return parameter;
}

// Works on a copy and returns it, so it can wrap a call to behaviour. A kind that does not pass
// through here keeps the firing values SpriteParameter starts with.
SpriteParameter firing(SpriteParameter parameter, int fireIndex, int fireDelay)
{
    parameter.fireIndex = fireIndex;
    parameter.fireDelay = fireDelay;
    return parameter;
}

SpriteParameter playerDefaults()
{
    // The player's speeds are those of its keys (the scrolling speed is added to the
    // vertical one when it spawns, and the sum is truncated).
    SpriteParameter parameter = firing(behaviour(DemoKinds::Player, 4.0, Destroyable, 10), DemoKinds::Laser, 9);
    parameter.xSpeed = 4.0;
    // Replaces the Leaves set by behaviour; the player is the one kind that does so.
    parameter.limitPolicy = Blocked;
    return parameter;
}

SpriteParameter diagonalBullet(int index, double xSpeed)
{
    SpriteParameter parameter = behaviour(index, 2.2, Vanishing, 1);
    parameter.xSpeed = xSpeed;
    return parameter;
}

SpriteParameter scenery(int index, double ySpeed, double depth)
{
    SpriteParameter parameter = behaviour(index, ySpeed, Untouchable, 1);
    parameter.z = depth;
    return parameter;
}

// The default branch serves Planet, but a kind added to Index without its own case would also
// become untouchable scenery at planet depth.
SpriteParameter defaultsOf(int index)
{
    switch (index) {
    case DemoKinds::Player: return playerDefaults();
    case DemoKinds::Laser: return behaviour(index, -9.0, Vanishing, 1);
    case DemoKinds::Scout: return behaviour(index, 1.2, Destroyable, 1);
    case DemoKinds::Fighter: return firing(behaviour(index, 0.9, Destroyable, 3), DemoKinds::Bullet, 130);
    case DemoKinds::Bomber: return firing(behaviour(index, 0.4, Destroyable, 8), DemoKinds::Plasma, 150);
    case DemoKinds::Bullet: return behaviour(index, 2.4, Vanishing, 1);
    case DemoKinds::BulletLeft: return diagonalBullet(index, -1.1);
    case DemoKinds::BulletRight: return diagonalBullet(index, 1.1);
    case DemoKinds::Plasma: return behaviour(index, 1.8, Vanishing, 2);
    case DemoKinds::Asteroid: return behaviour(index, 0.3, Destroyable, 4);
    case DemoKinds::Mothership: return firing(behaviour(index, -0.6, Destroyable, 60), DemoKinds::Plasma, 110);
    case DemoKinds::Pod: return firing(behaviour(index, -0.6, Destroyable, 15), DemoKinds::BulletLeft, 80);
    case DemoKinds::Star: return scenery(index, -0.5, DemoKinds::starDepth);
    default: return scenery(index, -0.35, DemoKinds::planetDepth);
    }
}

QString imageOf(int index)
{
    // The order must follow DemoKinds::Index. The three bullet kinds share one picture and differ
    // in their speeds only.
    static const char *const names[DemoKinds::Count] = {
        "ship.png", "laser.png", "scout.png", "fighter.png", "bomber.png", "bullet.png", "bullet.png",
        "bullet.png", "plasma.png", "asteroid.png", "mothership.png", "pod.png", "star.png", "planet.png"};
    return DemoArtwork::pageName(QString::fromLatin1(names[index]));
}

bool explodesBig(int index)
{
    return index == DemoKinds::Mothership || index == DemoKinds::Bomber;
}

SpriteKind kindOf(int index, const DemoArtwork &artwork)
{
    SpriteKind kind;
    kind.id = index;
    kind.defaults = defaultsOf(index);
    kind.pixmapName = imageOf(index).toLatin1();
    // Read from the artwork under the same page name as the pixmap, so a picture redrawn at
    // another size needs no change here.
    const QSize size = artwork.size(imageOf(index));
    kind.pixmapWidth = size.width();
    kind.pixmapHeight = size.height();
    const bool big = explodesBig(index);
    kind.animationName = (big ? DemoArtwork::bigExplosionName() : DemoArtwork::explosionName()).toLatin1();
    kind.animationLength = DemoArtwork::explosionFrames;
    // The player gets 9, the mothership and the bomber 8, the others 5. The length above is the
    // same for both explosions.
    kind.animationDelay = index == DemoKinds::Player ? 9 : big ? 8 : 5;
    return kind;
}

} // namespace

QList<SpriteKind> DemoKinds::build(const DemoArtwork &artwork)
{
    QList<SpriteKind> kinds;
    for (int index = 0; index < Count; ++index)
        kinds.append(kindOf(index, artwork));
    return kinds;
}
