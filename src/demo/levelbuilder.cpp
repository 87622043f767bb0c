/*
 * Turns times into scene positions and adds the sprites to the level it was given. y grows
 * downwards and the level scrolls upwards, so a later time means a smaller y. sprite() computes
 * the position for the formations, which shift it per ship and pass the result to add(); the stars
 * compute theirs separately. The scrolling speed and the kinds are read at each call, so they must
 * be set before and not changed afterwards.
 */
#include "demo/levelbuilder.h"

#include "demo/demokinds.h"

namespace {

constexpr double framesPerSecond = 100.0;
constexpr double windowTop = -300.0;
constexpr double windowHeight = 600.0;

} // namespace

// Just a reference is kept, so the level must outlive the builder.
LevelBuilder::LevelBuilder(Level &builtLevel) : level(builtLevel) {}

void LevelBuilder::endAfter(double seconds)
{
    // This is the scene y at which the level ends, not a distance: with a speed of 1, 10 seconds
    // give -300 - 1000 = -1300.
    level.data.levelLength = windowTop - level.data.scrollingSpeed * framesPerSecond * seconds;
}

// A sprite spawns when its bottom edge passes the scroll position, which starts at the
// window top and moves up by the scrolling speed every frame.
double LevelBuilder::entryY(int kind, double seconds) const
{
    // With a speed of 1, a height of 40 and 5 seconds, y is -300 - 500 - 40 = -840, which puts the
    // bottom edge at -800.
    return windowTop - level.data.scrollingSpeed * framesPerSecond * seconds
           - level.getSpriteKindHeight(kind);
}

int LevelBuilder::width(int kind) const
{
    return level.getSpriteKindWidth(kind);
}

SpriteParameter LevelBuilder::sprite(int kind, double seconds, double x, double above) const
{
    SpriteParameter parameter = level.getSpriteDefaultParameters(kind);
    // Keeps the whole sprite inside the window: one 50 wide asked for at 280 goes to 250.
    // Formations near an edge are therefore squeezed, as each ship is bounded separately.
    parameter.x = qBound(windowLeft(), x, windowRight() - width(kind));
    parameter.y = entryY(kind, seconds) - above;
    return parameter;
}

void LevelBuilder::add(const SpriteParameter &parameter)
{
    level.addSprite(parameter);
}

void LevelBuilder::place(int kind, double seconds, double x)
{
    add(sprite(kind, seconds, x));
}

void LevelBuilder::row(int kind, double seconds, const QList<double> &xs)
{
    for (double x : xs)
        place(kind, seconds, x);
}

void LevelBuilder::vee(int kind, double seconds, double centreX, int count, double spacingX, double spacingY)
{
    const double left = centreX - width(kind) / 2.0;
    add(sprite(kind, seconds, left));
    for (int index = 1; index < count; ++index) {
        // Ships 1 and 2 form rank 1, 3 and 4 rank 2, odd ones on the left. Five ships at the
        // default spacing stand at 0, -38, 38, -76 and 76, with the pairs 30 and 60 pixels further
        // up. An even count leaves the last rank with its left ship alone.
        const int rank = (index + 1) / 2;
        const double side = index % 2 == 1 ? -1.0 : 1.0;
        add(sprite(kind, seconds, left + side * rank * spacingX, rank * spacingY));
    }
}

void LevelBuilder::file(int kind, double seconds, double x, int count, double spacingY, double stepX,
                        double xSpeed)
{
    for (int index = 0; index < count; ++index) {
        SpriteParameter parameter = sprite(kind, seconds, x + index * stepX, index * spacingY);
        // Replaces the default speed of the kind even when the caller leaves the argument at 0.
        parameter.xSpeed = xSpeed;
        add(parameter);
    }
}

void LevelBuilder::addStar(double y, double ySpeed, QRandomGenerator &random)
{
    SpriteParameter parameter = level.getSpriteDefaultParameters(DemoKinds::Star);
    parameter.x = windowLeft() + random.bounded(int(windowRight() - windowLeft()) - 4);
    parameter.y = y;
    parameter.ySpeed = ySpeed;
    add(parameter);
}

void LevelBuilder::stars(double fromSeconds, double toSeconds, double perSecond, quint32 seed)
{
    QRandomGenerator random(seed);
    const double baseSpeed = level.getSpriteDefaultParameters(DemoKinds::Star).ySpeed;
    // Two layers: the far stars drift more slowly than the near ones.
    auto speed = [&random, baseSpeed]() { return baseSpeed - 0.15 * random.bounded(2); };
    // Stars placed by entry time begin above the window, so without these the level would open on
    // an empty sky.
    if (fromSeconds <= 0.0) {
        const int visible = int(perSecond * windowHeight / 40.0);
        for (int star = 0; star < visible; ++star)
            addStar(windowTop + random.bounded(int(windowHeight)), speed(), random);
    }
    const int count = int((toSeconds - fromSeconds) * perSecond);
    for (int star = 0; star < count; ++star) {
        // Spread at random over the period instead of evenly; the same seed gives the same field
        // again.
        const double seconds = fromSeconds + (toSeconds - fromSeconds) * random.generateDouble();
        addStar(entryY(DemoKinds::Star, seconds), speed(), random);
    }
}

void LevelBuilder::planet(double seconds, double x)
{
    place(DemoKinds::Planet, seconds, x);
}
