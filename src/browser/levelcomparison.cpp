#include "browser/levelcomparison.h"

#include "level/level.h"
#include "level/parameterdescriptor.h"

#include <QCoreApplication>
#include <QStringList>


namespace {

QStringList labelsOf(const QList<ParameterDescriptor> &descriptors)
{
    QStringList labels;
    for (const ParameterDescriptor &descriptor : descriptors)
        labels.append(descriptor.name);
    return labels;
}

// The values of a parameter text, each closed by ';'.
QList<QByteArray> valuesOf(const QByteArray &text)
{
    QList<QByteArray> values = text.split(';');
    if (!values.isEmpty() && values.constLast().isEmpty())
        values.removeLast();
    return values;
}

QByteArray valueAt(const QList<QByteArray> &values, int index)
{
    return index < values.size() ? values.at(index) : QByteArray();
}

QString recordName(const char *text, int number)
{
    return QCoreApplication::translate("BrowserWidget", text).arg(number);
}

QString spriteRecordName(const SpriteParameter &sprite)
{
    return QCoreApplication::translate("BrowserWidget", "Sprite at %1, %2").arg(sprite.x).arg(sprite.y);
}

// A sprite's values but its place.
QByteArray withoutPlace(SpriteParameter sprite)
{
    sprite.x = 0.0;
    sprite.y = 0.0;
    return sprite.toText();
}

bool atSamePlace(const SpriteParameter &left, const SpriteParameter &right)
{
    return left.shapeIndex == right.shapeIndex && left.x == right.x && left.y == right.y;
}

double squaredDistance(const SpriteParameter &left, const SpriteParameter &right)
{
    const double dx = left.x - right.x;
    const double dy = left.y - right.y;
    return dx * dx + dy * dy;
}

// The sprites of a level, each marked once it found its counterpart.
struct SpritePool
{
    explicit SpritePool(const Level &level)
    {
        for (const auto &instance : level.instances)
            sprites.append(instance.second);
        matched.fill(false, sprites.size());
    }

    QList<SpriteParameter> sprites;
    QList<bool> matched;
};

// The unmatched sprite of the pool that fits best the sprite, or -1: the first one
// that fits, or the nearest one when nearest is set.
template <typename Fits>
int bestMatch(const SpritePool &pool, const SpriteParameter &sprite, Fits fits, bool nearest)
{
    int best = -1;
    for (int index = 0; index < pool.sprites.size(); ++index) {
        if (pool.matched.at(index) || !fits(sprite, pool.sprites.at(index)))
            continue;
        if (!nearest)
            return index;
        if (best < 0 || squaredDistance(sprite, pool.sprites.at(index)) < squaredDistance(sprite, pool.sprites.at(best)))
            best = index;
    }
    return best;
}

// Pairs the unmatched sprites of the older pool with those of the newer pool that fit,
// and hands each pair to found.
template <typename Fits, typename Found>
void matchSprites(SpritePool &older, SpritePool &newer, Fits fits, bool nearest, Found found)
{
    for (int index = 0; index < older.sprites.size(); ++index) {
        if (older.matched.at(index))
            continue;
        const int match = bestMatch(newer, older.sprites.at(index), fits, nearest);
        if (match < 0)
            continue;
        older.matched[index] = true;
        newer.matched[match] = true;
        found(older.sprites.at(index), newer.sprites.at(match));
    }
}

QList<SpriteParameter> unmatched(const SpritePool &pool)
{
    QList<SpriteParameter> sprites;
    for (int index = 0; index < pool.sprites.size(); ++index)
        if (!pool.matched.at(index))
            sprites.append(pool.sprites.at(index));
    return sprites;
}

} // namespace

LevelComparison::LevelComparison(const Level &older, const Level &newer)
{
    compareData(older, newer);
    compareKinds(older, newer);
    compareSprites(older, newer);
}

void LevelComparison::compareData(const Level &older, const Level &newer)
{
    compareTexts(QCoreApplication::translate("BrowserWidget", "Level"), labelsOf(levelParameterDescriptors()),
                 older.data.toText(), newer.data.toText());
}

void LevelComparison::compareKinds(const Level &older, const Level &newer)
{
    const QStringList labels = labelsOf(spriteKindDescriptors());
    const QList<SpriteKind> &olderKinds = older.data.kinds;
    const QList<SpriteKind> &newerKinds = newer.data.kinds;
    for (int index = 0; index < qMax(olderKinds.size(), newerKinds.size()); ++index) {
        const QByteArray olderText = index < olderKinds.size() ? olderKinds.at(index).toText() : QByteArray();
        const QByteArray newerText = index < newerKinds.size() ? newerKinds.at(index).toText() : QByteArray();
        compareTexts(recordName("Kind %1", index), labels, olderText, newerText);
    }
}

void LevelComparison::compareSprites(const Level &older, const Level &newer)
{
    SpritePool olderPool(older);
    SpritePool newerPool(newer);
    const auto unchanged = [](const SpriteParameter &, const SpriteParameter &) {};
    const auto equal = [](const SpriteParameter &left, const SpriteParameter &right) {
        return left.toText() == right.toText();
    };
    matchSprites(olderPool, newerPool, equal, false, unchanged);

    const QStringList labels = labelsOf(spriteParameterDescriptors(true));
    matchSprites(olderPool, newerPool, atSamePlace, false,
                 [&](const SpriteParameter &olderSprite, const SpriteParameter &newerSprite) {
                     compareTexts(spriteRecordName(newerSprite), labels, olderSprite.toText(), newerSprite.toText());
                 });

    const auto equalButPlace = [](const SpriteParameter &left, const SpriteParameter &right) {
        return withoutPlace(left) == withoutPlace(right);
    };
    matchSprites(olderPool, newerPool, equalButPlace, true,
                 [&](const SpriteParameter &olderSprite, const SpriteParameter &newerSprite) {
                     movedSprites.append({olderSprite, newerSprite});
                 });

    removedSprites = unmatched(olderPool);
    addedSprites = unmatched(newerPool);
}

void LevelComparison::compareTexts(const QString &record, const QStringList &labels, const QByteArray &olderText,
                                   const QByteArray &newerText)
{
    const QList<QByteArray> olderValues = valuesOf(olderText);
    const QList<QByteArray> newerValues = valuesOf(newerText);
    const int count = qMax(olderValues.size(), newerValues.size());
    for (int index = 0; index < count; ++index) {
        const QByteArray olderValue = valueAt(olderValues, index);
        const QByteArray newerValue = valueAt(newerValues, index);
        if (olderValue == newerValue)
            continue;
        const QString label = index < labels.size() ? labels.at(index) : QString::number(index);
        parameterChanges.append({record, label, olderValue, newerValue});
    }
}
