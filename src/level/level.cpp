/*
 * Answers queries about a level's kinds by checked index and keeps its instances in a multimap
 * ordered by InstanceKey. setInstancesFromItems and setInstancesForTest both rebuild that map
 * through clearInstances and addSprite, so ids restart at 0 and follow the order of adding, not
 * that of the map. An instance's key is computed from its kind's height at the moment it is added,
 * so the kinds have to be in place before the instances.
 */
#include "level/level.h"

#include "store/localstore.h"
#include "store/pagenames.h"

#include <QtGlobal>

namespace {

// A test game started less than this far into the level plays it unchanged.
const double testShiftThreshold = 10.0;

void printNotAKindIndex(const char *operation, int index)
{
    qWarning("%s: %d is not an existing sprite index", operation, index);
}

void printKindMessage(int index)
{
    printNotAKindIndex("Level::getSpriteKindParameter", index);
}

void appendPage(QStringList &pages, const QString &name, bool withMeta)
{
    pages.append(name);
    if (withMeta)
        pages.append(name + PageNames::metaSuffix);
}

void appendPageIfMissing(QStringList &pages, const QString &name, bool withMeta)
{
    if (!pages.contains(name))
        appendPage(pages, name, withMeta);
}

}

SpriteKind Level::getSpriteKindParameter(int index) const
{
    if (!isKindIndex(index)) {
        printKindMessage(index);
        return SpriteKind();
    }
    return data.kinds.at(index);
}

void Level::setSpriteKindParameter(int index, const SpriteKind &kind)
{
    if (!isKindIndex(index)) {
        printKindMessage(index);
        return;
    }
    // Instances already stored keep the keys made with the former height; a changed height
    // reorders them only once they are added again.
    data.kinds[index] = kind;
}

SpriteParameter Level::getSpriteDefaultParameters(int index) const
{
    if (!isKindIndex(index)) {
        printNotAKindIndex("Level::getSpriteDefaultParameters", index);
        return SpriteParameter();
    }
    return data.kinds.at(index).defaults;
}

QString Level::getSpriteKindPixmapName(int index) const
{
    if (!isKindIndex(index)) {
        printKindMessage(index);
        return QString();
    }
    return QString::fromLatin1(data.kinds.at(index).pixmapName);
}

int Level::getSpriteKindWidth(int index) const
{
    if (!isKindIndex(index)) {
        printKindMessage(index);
        return 0;
    }
    return data.kinds.at(index).pixmapWidth;
}

int Level::getSpriteKindHeight(int index) const
{
    if (!isKindIndex(index)) {
        printKindMessage(index);
        return 0;
    }
    return data.kinds.at(index).pixmapHeight;
}

QString Level::getAnimationFileName(int kindIndex, int frame) const
{
    if (!isKindIndex(kindIndex))
        return QString();
    QString name = QString::fromLatin1(data.kinds.at(kindIndex).animationName);
    // Frame 3 turns "ship.png" into "ship3.png"; a name without a point stays the same for every
    // frame.
    const int pointPosition = name.indexOf(QLatin1Char('.'));
    if (pointPosition >= 0)
        name.insert(pointPosition, QString::number(frame));
    return name;
}

int Level::addSpriteKindCopy(int index)
{
    if (data.kinds.isEmpty()) {
        data.kinds.append(SpriteKind());
        return 0;
    }
    const int count = kindCount();
    if (!isKindIndex(index))
        index = count - 1;
    SpriteKind copy = data.kinds.at(index);
    // count is the size before the append and so the copy's index: with 4 kinds the copy gets 4.
    copy.id = count;
    copy.defaults.shapeIndex = count;
    data.kinds.append(copy);
    return count;
}

SpriteParameter *Level::addSprite(const SpriteParameter &parameter)
{
    SpriteParameter stored = parameter;
    stored.instanceId = data.nextInstanceId++;
    const InstanceKey key = keyFor(stored);
    // The hint lower_bound places the new instance before those with an equal key.
    const auto position = instances.emplace_hint(instances.lower_bound(key), key, stored);
    // Map nodes do not move, so the pointer holds until the instance is erased or the map cleared.
    // Changing x or y through it leaves the key, and thus the order, as it was.
    return &position->second;
}

void Level::setInstancesFromItems(const QList<SpriteParameter> &items)
{
    clearInstances();
    for (const SpriteParameter &item : items)
        addSprite(item);
}

double Level::setInstancesForTest(const QList<SpriteParameter> &items, double viewTop)
{
    clearInstances();
    // With viewTop at -1000 the shift is 700: an enemy at y -1200 goes to -500, and a levelLength
    // of -3000 ends the test at -2300. With viewTop at -305 the shift of 5 stays below the
    // threshold and every item is stored with its own y.
    const double shift = gameViewTop - viewTop;
    const bool shifted = shift > testShiftThreshold;
    for (SpriteParameter item : items) {
        // The player is kept where it is, whatever the shift.
        const bool isPlayer = item.shapeIndex == 0;
        if (isPlayer || !shifted) {
            addSprite(item);
        } else if (item.y < viewTop || item.collisionPolicy == 0) {
            item.y += shift;
            addSprite(item);
        }
    }
    return shifted ? data.levelLength + shift : data.levelLength;
}

QString Level::pagePath(const QString &pageName) const
{
    if (!pageFiles || pageName.isEmpty())
        return QString();
    return pageFiles->localPath(pageName, PathOnly);
}

QStringList Level::soundFilePaths() const
{
    QStringList paths;
    for (const QByteArray &soundFile : data.soundFiles)
        paths.append(pagePath(QString::fromLatin1(soundFile)));
    // A sound without a name still adds an empty path, so positions here match those in
    // soundFiles.
    return paths;
}

QStringList Level::neededFiles(bool withMeta) const
{
    QStringList pages;
    for (int index = 0; index < kindCount(); ++index) {
        const SpriteKind &kind = data.kinds.at(index);
        appendPage(pages, QString::fromLatin1(kind.pixmapName), withMeta);
        for (int frame = 1; frame <= kind.animationLength; ++frame)
            appendPageIfMissing(pages, getAnimationFileName(index, frame), withMeta);
    }
    for (const QByteArray &soundFile : data.soundFiles)
        appendPageIfMissing(pages, QString::fromLatin1(soundFile), withMeta);
    return pages;
}

QString Level::nextLevelName() const
{
    return QString::fromLatin1(data.nextLevel);
}

bool Level::hasNextLevel() const
{
    return !data.nextLevel.isEmpty();
}

int Level::kindCount() const
{
    return static_cast<int>(data.kinds.size());
}

bool Level::isKindIndex(int index) const
{
    return index >= 0 && index < kindCount();
}

InstanceKey Level::keyFor(const SpriteParameter &parameter) const
{
    // At y -500 with height 40 sortY is 460; at y -800 it is 760 and comes later. An unknown kind
    // counts as height 0.
    return InstanceKey{parameter.x, -parameter.y - getSpriteKindHeight(parameter.shapeIndex)};
}

void Level::clearInstances()
{
    instances.clear();
    data.nextInstanceId = 0;
}
