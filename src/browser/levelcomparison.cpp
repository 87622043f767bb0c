/*
 * Works out the differences in two ways: global data and kinds are compared value by value at
 * equal positions, while sprites go through passes that pair them one to one. A SpritePool for
 * each level carries the marks from pass to pass, so a later, looser pass sees only what the
 * stricter ones left over. Whatever is still unmarked at the end was removed or added. The
 * constructor does all the work, and the lists it fills are not changed afterwards.
 */
#include "browser/levelcomparison.h"

#include "browser/cheapestassignment.h"
#include "level/level.h"
#include "level/parameterdescriptor.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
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
    QList<QByteArray> values = text.split(';');
    // The closing ';' leaves an empty last piece: "a;b;" splits into "a", "b" and "". Only that
    // one goes, so "a;;" still has an empty second value, and an empty text has no values.
    if (!values.isEmpty() && values.constLast().isEmpty())
        values.removeLast();
    return values;
}

// Past the end a value reads as empty, so a missing value and an empty one count as equal.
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
    // The parameter is a copy, so the sprite in the pool keeps its place.
    sprite.x = 0.0;
    sprite.y = 0.0;
    return sprite.toText();
}

// The coordinates must be exactly equal; a sprite shifted by a fraction is left for the pass that
// finds moves.
bool atSamePlace(const SpriteParameter &left, const SpriteParameter &right)
{
    return left.shapeIndex == right.shapeIndex && left.x == right.x && left.y == right.y;
}

// Enough for sorting by nearness, as the square grows with the distance and saves the root.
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
        // Runs parallel to sprites: one index serves both lists, so neither may be reordered or
        // shortened alone.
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

// Marks both sides together; a mark on one side only would let the other sprite enter a second
// pair.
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
        const int match = firstMatch(newer, older.sprites.at(index), fits);
        if (match < 0)
            continue;
        markPair(older, newer, index, match);
        found(older.sprites.at(index), newer.sprites.at(match));
    }
}

// Costs that are added up need the root: moves of 1 and 8 are shorter in all than two of 5 (9
// against 10), but their squares say the opposite (65 against 50).
double distance(const SpriteParameter &left, const SpriteParameter &right)
{
    return std::sqrt(squaredDistance(left, right));
}

// The exact pairing takes time growing with the cube of a group's size: up to this many
// like sprites on either side (some eight million steps) it is quick enough for a page
// view. A larger group, rare in a level, is paired the nearest first instead.
constexpr std::size_t largestExactGroup = 200;

// The unmatched sprites of both levels that are alike but for their place.
struct LikeSprites
{
    std::vector<int> older;
    std::vector<int> newer;
};

// The text of a sprite with its place zeroed is the key, so two sprites share a group exactly when
// these texts are equal. A key found in one level only still gets a group, with the other side
// empty.
std::map<QByteArray, LikeSprites> likeSpriteGroups(const SpritePool &older, const SpritePool &newer)
{
    std::map<QByteArray, LikeSprites> groups;
    for (int index = 0; index < older.sprites.size(); ++index)
        if (!older.matched.at(index))
            groups[withoutPlace(older.sprites.at(index))].older.push_back(index);
    for (int index = 0; index < newer.sprites.size(); ++index)
        if (!newer.matched.at(index))
            groups[withoutPlace(newer.sprites.at(index))].newer.push_back(index);
    return groups;
}

// Pairs of older and newer indices of one group, keyed by the older one.
using Pairs = std::map<int, int>;

void pairCheapest(const SpritePool &older, const SpritePool &newer, const LikeSprites &group, Pairs &pairs)
{
    // Rows are older sprites and columns newer ones, by their position in the group; the indices
    // into the pools are looked up again when the pairs are stored.
    std::vector<std::vector<double>> costs(group.older.size(), std::vector<double>(group.newer.size()));
    for (std::size_t row = 0; row < group.older.size(); ++row)
        for (std::size_t column = 0; column < group.newer.size(); ++column)
            costs[row][column] = distance(older.sprites.at(group.older[row]), newer.sprites.at(group.newer[column]));
    const CheapestAssignment assignment(costs);
    for (std::size_t row = 0; row < group.older.size(); ++row) {
        const int column = assignment.columnOf(int(row));
        // An older sprite with a negative column gets no pair and so ends up among the removed
        // ones.
        if (column >= 0)
            pairs[group.older[row]] = group.newer[std::size_t(column)];
    }
}

struct Candidate
{
    double squaredDistance;
    int olderIndex;
    int newerIndex;
};

// Takes the closest free pair each time, which need not give the shortest total: with older
// sprites at x 0 and 10 and newer ones at 9 and 20, it pairs 10 with 9 and then 0 with 20, 21 in
// all, where 0 to 9 and 10 to 20 would make 19.
void pairNearestFirst(const SpritePool &older, const SpritePool &newer, const LikeSprites &group, Pairs &pairs)
{
    std::vector<Candidate> candidates;
    for (int olderIndex : group.older)
        for (int newerIndex : group.newer)
            candidates.push_back(
                {squaredDistance(older.sprites.at(olderIndex), newer.sprites.at(newerIndex)), olderIndex, newerIndex});
    // A stable sort keeps equally distant pairs in the order they were built, so the same levels
    // give the same pairs each time.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &left, const Candidate &right) {
        return left.squaredDistance < right.squaredDistance;
    });
    // The keys of pairs tell which older sprites are taken; the newer ones need a set of their
    // own.
    std::set<int> pairedNewer;
    for (const Candidate &candidate : candidates) {
        if (pairs.count(candidate.olderIndex) || pairedNewer.count(candidate.newerIndex))
            continue;
        pairs[candidate.olderIndex] = candidate.newerIndex;
        pairedNewer.insert(candidate.newerIndex);
    }
}

// Pairs the unmatched sprites that are alike but for their place so that they move the
// shortest way in all: a group moved together reads as that one move of each. The pairs
// reach found in the older order.
template <typename Found>
void matchMovedSprites(SpritePool &older, SpritePool &newer, Found found)
{
    // Collected over all groups before anything is reported, because the groups come in the order
    // of their key texts, not of the sprites.
    Pairs pairs;
    for (const auto &[values, group] : likeSpriteGroups(older, newer)) {
        if (group.older.empty() || group.newer.empty())
            continue;
        // The larger side decides: 200 against 200 is still paired exactly, 201 against 1 is not.
        if (std::max(group.older.size(), group.newer.size()) <= largestExactGroup)
            pairCheapest(older, newer, group, pairs);
        else
            pairNearestFirst(older, newer, group, pairs);
    }
    for (const auto &[olderIndex, newerIndex] : pairs) {
        markPair(older, newer, olderIndex, newerIndex);
        found(older.sprites.at(olderIndex), newer.sprites.at(newerIndex));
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

// Parameter changes are appended as they are found, so this order is also theirs: level, kinds,
// sprites.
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

// Kinds are matched by index alone, so one inserted at the front makes each later index compare
// two different kinds. A kind that only one level has is compared with an empty text and gives a
// change for each value that is not empty.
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
    // Equal sprites must go first, or a looser pass could pair one with a changed neighbour. It
    // also shapes the moves: if three like sprites at x 0, 10 and 20 all shift by 10, those at 10
    // and 20 find equals, and one move from 0 to 30 remains.
    matchSprites(olderPool, newerPool, equal, unchanged);

    const QStringList labels = labelsOf(spriteParameterDescriptors(true));
    // Both sprites of a pair have the same place here, so the name made from the newer one fits
    // the older one too.
    matchSprites(olderPool, newerPool, atSamePlace,
                 [&](const SpriteParameter &olderSprite, const SpriteParameter &newerSprite) {
                     compareTexts(spriteRecordName(newerSprite), labels, olderSprite.toText(), newerSprite.toText());
                 });

    matchMovedSprites(olderPool, newerPool, [&](const SpriteParameter &olderSprite, const SpriteParameter &newerSprite) {
        movedSprites.append({olderSprite, newerSprite});
    });

    // Valid only after the last pass, since an unmarked sprite may still find its counterpart
    // until then.
    removedSprites = unmatched(olderPool);
    addedSprites = unmatched(newerPool);
}

// Compares by position: "1;2;3;" against "1;5;" gives two changes, 2 to 5 at index 1 and 3 to an
// empty value at index 2.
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
        // A value beyond the labels is still reported, under its index as a number.
        const QString label = index < labels.size() ? labels.at(index) : QString::number(index);
        parameterChanges.append({record, label, olderValue, newerValue});
    }
}
