/*
 * Sorts the differences between two revisions of a level into parameter changes and added, removed
 * and moved sprites. The constructor does all the work, and the accessors then only hand out the
 * finished lists. Parameters are compared through their text form, split at ';' and taken position
 * by position. Sprites go into one pool per level and through three passes, from the strictest
 * test to the loosest; a sprite marked in one pass is out of reach for the later ones. The order
 * of the passes therefore decides the result, and what no pass has marked counts as removed or
 * added.
 */
#include "browser/levelcomparison.h"

#include "level/level.h"
#include "level/parameterdescriptor.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>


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
    // The closing ';' leaves an empty last piece: "1;2;" splits into "1", "2" and "", and the last
    // one goes. An empty text splits into one empty piece and so ends with no values. Only one
    // piece is dropped, so "1;;" keeps its empty second value.
    QList<QByteArray> values = text.split(';');
    if (!values.isEmpty() && values.constLast().isEmpty())
        values.removeLast();
    return values;
}

QByteArray valueAt(const QList<QByteArray> &values, int index)
{
    // Texts of different length can be walked to the end of the longer one, as a missing value
    // reads as empty. A missing value and an empty one are thus equal.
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
    // The sprite came by value, so clearing its place does not touch the caller's sprite.
    sprite.x = 0.0;
    sprite.y = 0.0;
    return sprite.toText();
}

bool atSamePlace(const SpriteParameter &left, const SpriteParameter &right)
{
    // The coordinates must be exactly equal; even the smallest shift leaves the sprite to the pass
    // for moved ones.
    return left.shapeIndex == right.shapeIndex && left.x == right.x && left.y == right.y;
}

double squaredDistance(const SpriteParameter &left, const SpriteParameter &right)
{
    const double dx = left.x - right.x;
    const double dy = left.y - right.y;
    // The root is left out because the distances are only compared with each other, and squaring
    // keeps their order.
    return dx * dx + dy * dy;
}

// The sprites of a level, each marked once it found its counterpart.
struct SpritePool
{
    explicit SpritePool(const Level &level)
    {
        for (const auto &instance : level.instances)
            sprites.append(instance.second);
        // Must follow the loop: both lists share their indexes, so there has to be one mark for
        // each sprite.
        matched.fill(false, sprites.size());
    }

    QList<SpriteParameter> sprites;
    QList<bool> matched;
};

// The first unmatched sprite of the pool that fits the sprite, or -1.
template <typename Fits>
int firstMatch(const SpritePool &pool, const SpriteParameter &sprite, Fits fits)
{
    for (int index = 0; index < pool.sprites.size(); ++index) {
        if (!pool.matched.at(index) && fits(sprite, pool.sprites.at(index)))
            return index;
    }
    return -1;
}

void markPair(SpritePool &older, SpritePool &newer, int olderIndex, int newerIndex)
{
    older.matched[olderIndex] = true;
    newer.matched[newerIndex] = true;
}

// Pairs each unmatched sprite of the older pool with the first one of the newer pool that
// fits, and hands each pair to found.
template <typename Fits, typename Found>
void matchSprites(SpritePool &older, SpritePool &newer, Fits fits, Found found)
{
    for (int index = 0; index < older.sprites.size(); ++index) {
        if (older.matched.at(index))
            continue;
        // A sprite of the newer pool is used up by its first partner. Of three equal older sprites
        // and two equal newer ones, two pairs come out and the third older sprite stays unmatched.
        const int match = firstMatch(newer, older.sprites.at(index), fits);
        if (match < 0)
            continue;
        markPair(older, newer, index, match);
        found(older.sprites.at(index), newer.sprites.at(match));
    }
}

struct Candidate
{
    double squaredDistance;
    int olderIndex;
    int newerIndex;
};

// Pairs the unmatched sprites that fit, the nearest pairs first: of two like sprites, the
// one that went a short way is the moved one. The pairs reach found in the older order.
template <typename Fits, typename Found>
void matchNearestSprites(SpritePool &older, SpritePool &newer, Fits fits, Found found)
{
    // Every fitting pair is collected before one is chosen, so the work and memory can grow with
    // the product of both unmatched counts.
    std::vector<Candidate> candidates;
    for (int olderIndex = 0; olderIndex < older.sprites.size(); ++olderIndex) {
        for (int newerIndex = 0; newerIndex < newer.sprites.size(); ++newerIndex) {
            const SpriteParameter &from = older.sprites.at(olderIndex);
            const SpriteParameter &to = newer.sprites.at(newerIndex);
            if (!older.matched.at(olderIndex) && !newer.matched.at(newerIndex) && fits(from, to))
                candidates.push_back({squaredDistance(from, to), olderIndex, newerIndex});
        }
    }
    // The stable sort keeps equally distant pairs in the order of collection, lower older index
    // first, then lower newer index, so the same levels give the same result.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &left, const Candidate &right) {
        return left.squaredDistance < right.squaredDistance;
    });
    // Keyed by the older index, the map turns the order by distance back into the older order.
    std::map<int, int> pairs;
    for (const Candidate &candidate : candidates) {
        // A nearer pair may have used up either sprite. With older sprites at x = 0 and 10 and
        // newer ones at 12 and 100 on one line, 10 to 12 (4) comes first, 0 to 12 (144) and 10 to
        // 100 (8100) are skipped, and 0 to 100 (10000) remains.
        if (older.matched.at(candidate.olderIndex) || newer.matched.at(candidate.newerIndex))
            continue;
        markPair(older, newer, candidate.olderIndex, candidate.newerIndex);
        pairs[candidate.olderIndex] = candidate.newerIndex;
    }
    for (const auto &pair : pairs)
        found(older.sprites.at(pair.first), newer.sprites.at(pair.second));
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
    // Kinds are compared by index. One that only one revision has is compared with an empty text,
    // so each of its non-empty values becomes a change.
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
    // Equal sprites have to leave the pools first. Otherwise, with two sprites of a kind at one
    // place, an unchanged one could be paired with a changed one and be listed as a change.
    matchSprites(olderPool, newerPool, equal, unchanged);

    const QStringList labels = labelsOf(spriteParameterDescriptors(true));
    matchSprites(olderPool, newerPool, atSamePlace,
                 [&](const SpriteParameter &olderSprite, const SpriteParameter &newerSprite) {
                     compareTexts(spriteRecordName(newerSprite), labels, olderSprite.toText(), newerSprite.toText());
                 });

    const auto equalButPlace = [](const SpriteParameter &left, const SpriteParameter &right) {
        return withoutPlace(left) == withoutPlace(right);
    };
    // Only sprites that kept all their other values fit here; one that moved and also changed ends
    // up as one removed and one added.
    matchNearestSprites(olderPool, newerPool, equalButPlace,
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
        // A value beyond the known labels is named by its index, counted from 0.
        const QString label = index < labels.size() ? labels.at(index) : QString::number(index);
        parameterChanges.append({record, label, olderValue, newerValue});
    }
}
