/*
 * Finds the sprites near a given one without testing every pair, by listing them in square cells
 * of a map. A sprite gets a slot in records, and the slot number is listed in each cell its bounds
 * touch, or in largeSprites when it has no usable range. A search gathers slots from the sprite's
 * own cells and the large list. The sprite's gridEntry remembers where it was listed, and
 * unplace() relies on that, so entry and lists must change together.
 */
#include "game/collisiongrid.h"

#include "game/sprite.h"

#include <algorithm>
#include <cmath>

namespace {

const double cellSize = 64.0;
// Wider than any rounding in Qt's own bounding-rectangle test, so that no pair that Qt
// would test exactly is left out.
const double nearMargin = 1.0;
// A sprite covering more cells than this is tested against every sprite instead.
const qint64 maximumCells = 256;
// Cell indexes stay far inside 32 bits so that two of them make one 64-bit key.
const double maximumCoordinate = 1.0e9;

void removeFrom(std::vector<int> &list, int slot)
{
    // The last element fills the gap, which saves shifting but loses the order; candidates() does
    // its own sorting.
    const auto position = std::find(list.begin(), list.end(), slot);
    if (position == list.end())
        return;
    *position = list.back();
    list.pop_back();
}

}

bool CollisionGrid::CellRange::operator==(const CellRange &other) const
{
    return left == other.left && top == other.top && right == other.right
           && bottom == other.bottom;
}

CollisionGrid::~CollisionGrid()
{
    // A sprite may outlive the grid, and its entry must not go on pointing here.
    for (const Slot &slot : records)
        if (slot.sprite)
            slot.sprite->gridEntry.grid = nullptr;
}

void CollisionGrid::insert(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    // A sprite is in one grid at a time. Inserting it again into the same grid also removes it
    // first, and so gives it a new place in the order.
    if (entry.grid)
        entry.grid->remove(sprite);
    entry.grid = this;
    entry.slot = takeSlot();
    Slot &slot = records[std::size_t(entry.slot)];
    slot.sprite = sprite;
    // Slot numbers are reused, so they say nothing about age; this number only rises.
    slot.order = nextOrder++;
    slot.setBounds(sprite->sceneBoundingRect());
    entry.large = !computeCells(slot.bounds, entry.cells);
    place(entry);
    ++count;
}

void CollisionGrid::remove(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return;
    // Comes first because unplace() needs the slot and cells under which the sprite was listed.
    unplace(entry);
    // The null sprite marks the slot as free for the destructor.
    records[std::size_t(entry.slot)].sprite = nullptr;
    freeSlots.push_back(entry.slot);
    entry.grid = nullptr;
    entry.slot = -1;
    --count;
}

void CollisionGrid::update(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return;
    Slot &slot = records[std::size_t(entry.slot)];
    slot.setBounds(sprite->sceneBoundingRect());
    CellRange newCells;
    const bool large = !computeCells(slot.bounds, newCells);
    // The fresh bounds are enough while the cells stay the same: moving from 10..40 to 15..45
    // along an axis remains in cell 0. For a sprite that stays large, the cells do not matter.
    if (large == entry.large && (large || newCells == entry.cells))
        return;
    // The old cells are still in the entry here; overwriting them first would leave the slot
    // listed in cells nobody clears.
    unplace(entry);
    entry.cells = newCells;
    entry.large = large;
    place(entry);
}

std::vector<Sprite *> CollisionGrid::candidates(const Sprite *sprite) const
{
    std::vector<Sprite *> result;
    const Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return result;
    // One buffer serves all searches of this grid, so two of them must not run at the same time.
    std::vector<int> &found = foundSlots;
    found.clear();
    const QRectF area = searchArea(records[std::size_t(entry.slot)].bounds);
    if (entry.large) {
        collectEverywhere(entry.slot, area, found);
    } else {
        for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row)
            for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column)
                collectFromCell(column, row, entry.slot, area, found);
        // Large sprites are in no cell, so they have to be searched separately.
        collectNear(largeSprites, entry.slot, area, found);
    }
    // Newest first. Each slot in use has its own order number, so repeats of a slot found in
    // several cells end up side by side, as std::unique() needs.
    std::sort(found.begin(), found.end(), [this](int a, int b) {
        return records[std::size_t(a)].order > records[std::size_t(b)].order;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    result.reserve(found.size());
    for (int slot : found)
        result.push_back(records[std::size_t(slot)].sprite);
    return result;
}

int CollisionGrid::size() const
{
    return count;
}

void CollisionGrid::Slot::setBounds(const QRectF &newBounds)
{
    bounds = newBounds;
    nearLeft = bounds.left() - nearMargin;
    nearTop = bounds.top() - nearMargin;
    nearRight = bounds.right() + nearMargin;
    nearBottom = bounds.bottom() + nearMargin;
}

QRectF CollisionGrid::searchArea(const QRectF &bounds)
{
    // Normalizing matters for a negative width or height, which would otherwise put left past
    // right and leave the cell loops with nothing to visit.
    return bounds.normalized().adjusted(-nearMargin, -nearMargin, nearMargin, nearMargin);
}

// False when the rectangle cannot be given cells: not finite, too far out or too large.
bool CollisionGrid::computeCells(const QRectF &bounds, CellRange &range)
{
    const QRectF area = searchArea(bounds);
    const double edges[] = {area.left(), area.top(), area.right(), area.bottom()};
    // NaN is not greater than any limit, so the size test alone would let it through.
    for (double edge : edges)
        if (!std::isfinite(edge) || std::abs(edge) > maximumCoordinate)
            return false;
    // Rounding down, not towards zero, keeps cells even across the origin: -10..100 widens to
    // -11..101 and covers columns -1 to 1.
    range.left = qint64(std::floor(area.left() / cellSize));
    range.top = qint64(std::floor(area.top() / cellSize));
    range.right = qint64(std::floor(area.right() / cellSize));
    range.bottom = qint64(std::floor(area.bottom() / cellSize));
    // Both ends count, hence the + 1: columns -1 to 1 and rows 0 to 3 make 3 * 4 = 12 cells. The
    // coordinate limit keeps the product well inside 64 bits.
    return (range.right - range.left + 1) * (range.bottom - range.top + 1) <= maximumCells;
}

// Shifted as unsigned: columns left of the origin are negative, and shifting a negative
// signed value is undefined.
qint64 CollisionGrid::cellKey(qint64 column, qint64 row)
{
    // The mask keeps the sign bits of a negative row out of the column's half: column 2 and row -1
    // give 0x2ffffffff.
    return qint64((quint64(column) << 32) ^ (quint64(row) & 0xffffffffu));
}

int CollisionGrid::takeSlot()
{
    if (freeSlots.empty()) {
        records.emplace_back();
        return int(records.size() - 1);
    }
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
}

void CollisionGrid::place(const Entry &entry)
{
    if (entry.large) {
        largeSprites.push_back(entry.slot);
        return;
    }
    for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row)
        for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column)
            cells[cellKey(column, row)].push_back(entry.slot);
}

void CollisionGrid::unplace(const Entry &entry)
{
    if (entry.large) {
        removeFrom(largeSprites, entry.slot);
        return;
    }
    for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row) {
        for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column) {
            const auto cell = cells.find(cellKey(column, row));
            if (cell == cells.end())
                continue;
            removeFrom(cell->second, entry.slot);
            // Dropped when empty, so that a moving sprite does not leave a trail of cells that
            // collectEverywhere() would walk through.
            if (cell->second.empty())
                cells.erase(cell);
        }
    }
}

void CollisionGrid::collectNear(const Cell &cell, int slot, const QRectF &area,
                                std::vector<int> &found) const
{
    const double left = area.left();
    const double top = area.top();
    const double right = area.right();
    const double bottom = area.bottom();
    for (int other : cell) {
        const Slot &near = records[std::size_t(other)];
        // Both sides are widened by the margin, so rectangles up to 2 apart still count as near.
        // The sprite itself is left out.
        if (other != slot && left <= near.nearRight && near.nearLeft <= right
            && top <= near.nearBottom && near.nearTop <= bottom)
            found.push_back(other);
    }
}

void CollisionGrid::collectFromCell(qint64 column, qint64 row, int slot, const QRectF &area,
                                    std::vector<int> &found) const
{
    const auto cell = cells.find(cellKey(column, row));
    if (cell != cells.end())
        collectNear(cell->second, slot, area, found);
}

void CollisionGrid::collectEverywhere(int slot, const QRectF &area, std::vector<int> &found) const
{
    // A sprite in several cells is found once for each; candidates() removes the repeats.
    for (const auto &cell : cells)
        collectNear(cell.second, slot, area, found);
    collectNear(largeSprites, slot, area, found);
}
