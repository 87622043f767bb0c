/*
 * Composes three chained levels and two templates in memory, then turns them into pages. The
 * constructor builds them all at once: each starts from emptyLevel, which fills in the kinds,
 * sounds, next level and player, and a LevelBuilder then adds timed waves to it. The kinds have to
 * be ready before that, because emptyLevel copies them into each level. Calling files() only
 * serialises what the constructor made.
 */
#include "demo/demolevels.h"

#include "demo/demoartwork.h"
#include "demo/demokinds.h"
#include "demo/demosounds.h"
#include "demo/levelbuilder.h"
#include "level/levelwriter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using K = DemoKinds;

QByteArray levelFileBytes(const Level &level)
{
    // LevelWriter writes to a path, so the bytes go through a temporary folder that is deleted on
    // return. A failure at any step gives an empty array, and files() still lists the page with
    // that empty content.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("level.tvk"));
    if (!folder.isValid() || !LevelWriter(path).write(level))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts from the defaults of the player kind, so the level must already have its kinds.
SpriteParameter playerStart(const Level &level)
{
    SpriteParameter player = level.getSpriteDefaultParameters(K::Player);
    player.x = -16;
    player.y = 200;
    return player;
}

// The mothership with a gun pod on each side, all drifting down very slowly.
void mothershipGroup(LevelBuilder &builder, double seconds, double ySpeed)
{
    // The positions are left edges around a centre at 0. The ship spans -64 to 64; with gaps of 6
    // and a pod 36 wide, the left pod starts at -106 and the right one at 70. All three get the
    // same ySpeed, which keeps the group together.
    SpriteParameter ship = builder.sprite(K::Mothership, seconds, -64);
    ship.ySpeed = ySpeed;
    builder.add(ship);
    const double podAbove = 20;  // the pods level with the mothership's widest part
    SpriteParameter leftPod = builder.sprite(K::Pod, seconds, -64 - 6 - 36, podAbove);
    leftPod.ySpeed = ySpeed;
    leftPod.fireIndex = K::BulletLeft;
    builder.add(leftPod);
    SpriteParameter rightPod = builder.sprite(K::Pod, seconds, 64 + 6, podAbove);
    rightPod.ySpeed = ySpeed;
    rightPod.fireIndex = K::BulletRight;
    // The kind's delay of 80 becomes 120 here, so the two pods do not keep firing together.
    rightPod.fireDelay += 40;
    builder.add(rightPod);
}

// Scouts come alone until second 14, when the first fighters bring enemy fire. The waves are
// listed by rising time.
void firstLevelOpening(LevelBuilder &b)
{
    b.row(K::Scout, 1.5, {-120, -15, 90});
    b.vee(K::Scout, 4, -110, 5);
    b.vee(K::Scout, 7, 110, 5);
    b.file(K::Scout, 10, -220, 4);
    b.file(K::Scout, 11, 190, 4);
    b.row(K::Fighter, 14, {-150, 120});
    b.row(K::Scout, 17, {-250, -155, -60, 35, 130, 225});
    b.row(K::Fighter, 20, {-210, -17, 175});
}

void firstLevelMiddle(LevelBuilder &b)
{
    // The two files start on opposite sides and have opposite last arguments, so the second
    // mirrors the first.
    b.file(K::Scout, 23, -290, 5, 45, 0, 0.9);
    b.file(K::Scout, 25.5, 262, 5, 45, 0, -0.9);
    b.row(K::Fighter, 28.5, {-240, 205});
    b.vee(K::Scout, 29, 0, 5);
    b.place(K::Asteroid, 32, -60);
    b.place(K::Asteroid, 34.5, 150);
    b.row(K::Fighter, 37, {-240, -90, 60, 210});
    b.vee(K::Scout, 40.5, 0, 7);
}

// The last wave comes at 57, which leaves three seconds before the end set in firstLevel.
void firstLevelEnding(LevelBuilder &b)
{
    b.place(K::Bomber, 43.5, -26);
    b.row(K::Fighter, 47, {-250, 215});
    b.file(K::Scout, 47.5, -15, 4);
    b.row(K::Bomber, 50.5, {-190, 140});
    b.row(K::Scout, 54, {-230, -120, -15, 90, 195});
    b.vee(K::Scout, 57, 0, 7);
}

void asteroidField(LevelBuilder &b, double from, double to, double xSpeed, quint32 seed)
{
    // A fixed seed gives the same rocks on every run. Both the position and the next gap draw from
    // this generator, so adding or reordering a draw moves the rocks that follow.
    QRandomGenerator random(seed);
    // The gap is at least 1.1 and less than 1.7 seconds, and the position runs from -290 to 249.
    // From 10 to 22 this gives between 8 and 11 rocks.
    for (double seconds = from; seconds < to; seconds += 1.1 + random.generateDouble() * 0.6) {
        SpriteParameter rock = b.sprite(K::Asteroid, seconds, -290 + random.bounded(540));
        rock.xSpeed = xSpeed;
        b.add(rock);
    }
}

void secondLevelWaves(LevelBuilder &b)
{
    b.vee(K::Scout, 2, 0, 5);
    b.file(K::Scout, 5, -280, 5, 45, 0, 1.0);
    b.file(K::Scout, 7, 250, 5, 45, 0, -1.0);
    // The field lasts until 22, so the fighters of 14 and 19 arrive among the rocks.
    asteroidField(b, 10, 22, 0.25, 3);
    b.row(K::Fighter, 14, {-200, 170});
    b.row(K::Fighter, 19, {-60, 30});
    b.place(K::Bomber, 24, -150);
    b.row(K::Fighter, 26, {80, 220});
    b.vee(K::Scout, 29, -120, 7);
    b.vee(K::Scout, 32, 120, 7);
}

void secondLevelBelt(LevelBuilder &b)
{
    // The sideways speed has the opposite sign to that of the first field, so these rocks drift
    // the other way.
    asteroidField(b, 36, 50, -0.3, 4);
    b.row(K::Fighter, 38, {-240, 210});
    b.place(K::Bomber, 42, 60);
    b.row(K::Fighter, 46, {-120, 90});
    b.file(K::Scout, 52, -280, 6, 45, 0, 1.1);
    b.row(K::Bomber, 55, {-220, 170});
    b.row(K::Fighter, 59, {-260, -100, 70, 230});
    b.vee(K::Scout, 63, 0, 7);
    b.row(K::Scout, 66, {-250, -140, 110, 220});
}

void thirdLevelAttack(LevelBuilder &b)
{
    b.row(K::Fighter, 2, {-180, 150});
    b.vee(K::Scout, 4.5, 0, 7);
    b.file(K::Scout, 8, -280, 6, 45, 0, 1.1);
    b.file(K::Scout, 9, 250, 6, 45, 0, -1.1);
    b.row(K::Fighter, 12, {-250, -90, 60, 220});
    b.place(K::Bomber, 16, -26);
    b.row(K::Fighter, 19, {-240, 205});
    b.vee(K::Scout, 21, -150, 5);
    b.vee(K::Scout, 23, 150, 5);
    // With no sideways speed of their own, these rocks keep their column.
    asteroidField(b, 26, 33, 0.0, 5);
    b.row(K::Bomber, 35, {-200, 150});
}

void thirdLevelEscort(LevelBuilder &b)
{
    b.row(K::Fighter, 39, {-20});
    b.row(K::Fighter, 41, {-260, 225});
    b.vee(K::Scout, 43, 0, 7);
    b.row(K::Fighter, 46, {-170, 135});
    b.file(K::Scout, 49, -280, 5, 45, 0, 1.0);
    b.place(K::Bomber, 51, 120);
    // Comes 25 seconds before the end of the level. Only files of scouts follow, from alternating
    // sides.
    mothershipGroup(b, 55, -0.85);
    b.file(K::Scout, 63, -290, 4, 45);
    b.file(K::Scout, 68, 262, 4, 45);
    b.file(K::Scout, 73, -290, 4, 45);
}

} // namespace

QString DemoLevels::levelName(int number)
{
    return QStringLiteral("en/Level%1.tvk").arg(number);
}

QString DemoLevels::levelTitle(int number)
{
    static const char *const titles[count] = {"First contact", "The asteroid belt", "The mothership"};
    // The number is clamped before it becomes an index: 0 gives the first title and 9 the third.
    return QString::fromLatin1(titles[qBound(1, number, count) - 1]);
}

QString DemoLevels::newLevelTemplateName()
{
    return QStringLiteral("en/create.tvk");
}

QString DemoLevels::editorTemplateName()
{
    return QStringLiteral("template.tvk");
}

// The initialiser list fills kinds before the body runs, and each builder called there depends on
// it.
DemoLevels::DemoLevels(const DemoArtwork &artwork) : kinds(DemoKinds::build(artwork))
{
    levels = {firstLevel(), secondLevel(), thirdLevel()};
    newLevel = newLevelTemplate();
    editorLevel = editorTemplate();
}

Level DemoLevels::emptyLevel(int number, double scrollingSpeed, const char *backgroundColor) const
{
    Level level;
    level.data.kinds = kinds;
    level.data.scrollingSpeed = scrollingSpeed;
    level.data.backgroundColor = backgroundColor;
    // Drops whatever a new Level holds, so that the list has just the sounds of this level number.
    level.data.soundFiles.clear();
    for (const QString &sound : DemoSounds::levelSounds(number))
        level.data.soundFiles.append(sound.toLatin1());
    // Level 1 gets "/en/Level2.tvk". The last level gets no link, which ends the chain.
    if (number < count)
        level.data.nextLevel = QByteArray("/") + levelName(number + 1).toLatin1();
    // Must follow the assignment of the kinds, which playerStart reads. The waves are added later,
    // so the player goes in before them.
    level.addSprite(playerStart(level));
    return level;
}

Level DemoLevels::firstLevel() const
{
    Level level = emptyLevel(1, 0.8, "#0b1026");
    LevelBuilder builder(level);
    builder.endAfter(60);
    builder.stars(0, 60, 1.5, 1);
    builder.planet(3, 140);
    builder.planet(38, -260);
    firstLevelOpening(builder);
    firstLevelMiddle(builder);
    firstLevelEnding(builder);
    return level;
}

Level DemoLevels::secondLevel() const
{
    Level level = emptyLevel(2, 1.0, "#160b24");
    LevelBuilder builder(level);
    builder.endAfter(70);
    builder.stars(0, 70, 1.5, 2);
    builder.planet(12, -240);
    builder.planet(45, 150);
    secondLevelWaves(builder);
    secondLevelBelt(builder);
    return level;
}

Level DemoLevels::thirdLevel() const
{
    Level level = emptyLevel(3, 1.0, "#1c0a12");
    LevelBuilder builder(level);
    builder.endAfter(80);
    builder.stars(0, 80, 1.5, 3);
    builder.planet(6, 160);
    builder.planet(40, -250);
    thirdLevelAttack(builder);
    thirdLevelEscort(builder);
    return level;
}

Level DemoLevels::newLevelTemplate() const
{
    Level level = emptyLevel(1, 0.8, "#0b1a22");
    // Number 1 was passed for its sounds, but it also set a link to level 2, which a new level
    // must not inherit.
    level.data.nextLevel.clear();
    LevelBuilder builder(level);
    builder.endAfter(20);
    builder.stars(0, 20, 1.5, 7);
    builder.row(K::Scout, 2, {-120, 90});
    builder.vee(K::Scout, 6, 0, 5);
    builder.place(K::Fighter, 11, -17);
    builder.row(K::Scout, 15, {-200, -15, 170});
    return level;
}

// One sprite of every kind that is placed in levels, spread out, to start editing from.
Level DemoLevels::editorTemplate() const
{
    Level level = emptyLevel(1, 0.8, "#101c2c");
    // Cleared for the same reason as in newLevelTemplate.
    level.data.nextLevel.clear();
    LevelBuilder builder(level);
    builder.endAfter(30);
    builder.stars(0, 30, 1.0, 9);
    builder.planet(4, 150);
    builder.place(K::Scout, 2, -100);
    builder.place(K::Fighter, 6, 60);
    builder.place(K::Asteroid, 10, -200);
    builder.place(K::Bomber, 15, -26);
    builder.vee(K::Scout, 20, 0, 5);
    return level;
}

QList<DemoFile> DemoLevels::files() const
{
    QList<DemoFile> result;
    // Levels are numbered from 1, both in the page names and in level().
    for (int number = 1; number <= count; ++number)
        result.append({levelName(number), levelFileBytes(level(number)),
                       QStringLiteral("Demo level %1: %2").arg(number).arg(levelTitle(number))});
    result.append({newLevelTemplateName(), levelFileBytes(newLevel),
                   QStringLiteral("Template of new level pages")});
    result.append({editorTemplateName(), levelFileBytes(editorLevel),
                   QStringLiteral("Template level of the level editor")});
    return result;
}
