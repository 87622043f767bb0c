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
// Room for the candidates of a crowded neighbourhood without growing the list step by step.
const std::size_t expectedCandidates = 64;
// Cell indexes stay far inside 32 bits so that two of them make one 64-bit key.
const double maximumCoordinate = 1.0e9;

void removeFrom(std::vector<Sprite *> &list, Sprite *sprite)
{
    const auto position = std::find(list.begin(), list.end(), sprite);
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
    for (auto &cell : cells)
        for (Sprite *sprite : cell.second)
            sprite->gridEntry.grid = nullptr;
    for (Sprite *sprite : largeSprites)
        sprite->gridEntry.grid = nullptr;
}

void CollisionGrid::insert(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    if (entry.grid)
        entry.grid->remove(sprite);
    entry.grid = this;
    entry.order = nextOrder++;
    entry.bounds = sprite->sceneBoundingRect();
    entry.large = !computeCells(entry.bounds, entry.cells);
    place(sprite);
    ++count;
}

void CollisionGrid::remove(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return;
    unplace(sprite);
    entry.grid = nullptr;
    --count;
}

void CollisionGrid::update(Sprite *sprite)
{
    Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return;
    entry.bounds = sprite->sceneBoundingRect();
    CellRange newCells;
    const bool large = !computeCells(entry.bounds, newCells);
    if (large == entry.large && (large || newCells == entry.cells))
        return;
    unplace(sprite);
    entry.cells = newCells;
    entry.large = large;
    place(sprite);
}

std::vector<Sprite *> CollisionGrid::candidates(const Sprite *sprite) const
{
    std::vector<Sprite *> found;
    const Entry &entry = sprite->gridEntry;
    if (entry.grid != this)
        return found;
    found.reserve(expectedCandidates);
    const QRectF area = searchArea(entry.bounds);
    if (entry.large) {
        collectEverywhere(sprite, area, found);
    } else {
        for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row)
            for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column)
                collectFromCell(column, row, sprite, area, found);
        for (Sprite *other : largeSprites)
            if (other != sprite && isNear(area, other->gridEntry.bounds))
                found.push_back(other);
    }
    std::sort(found.begin(), found.end(), [](const Sprite *a, const Sprite *b) {
        return a->gridEntry.order > b->gridEntry.order;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

int CollisionGrid::size() const
{
    return count;
}

bool CollisionGrid::isNear(const QRectF &area, const QRectF &bounds)
{
    return area.left() <= bounds.right() + nearMargin && bounds.left() - nearMargin <= area.right()
           && area.top() <= bounds.bottom() + nearMargin
           && bounds.top() - nearMargin <= area.bottom();
}

QRectF CollisionGrid::searchArea(const QRectF &bounds)
{
    return bounds.normalized().adjusted(-nearMargin, -nearMargin, nearMargin, nearMargin);
}

// False when the rectangle cannot be given cells: not finite, too far out or too large.
bool CollisionGrid::computeCells(const QRectF &bounds, CellRange &range)
{
    const QRectF area = searchArea(bounds);
    const double edges[] = {area.left(), area.top(), area.right(), area.bottom()};
    for (double edge : edges)
        if (!std::isfinite(edge) || std::abs(edge) > maximumCoordinate)
            return false;
    range.left = qint64(std::floor(area.left() / cellSize));
    range.top = qint64(std::floor(area.top() / cellSize));
    range.right = qint64(std::floor(area.right() / cellSize));
    range.bottom = qint64(std::floor(area.bottom() / cellSize));
    return (range.right - range.left + 1) * (range.bottom - range.top + 1) <= maximumCells;
}

// Shifted as unsigned: columns left of the origin are negative, and shifting a negative
// signed value is undefined.
qint64 CollisionGrid::cellKey(qint64 column, qint64 row)
{
    return qint64((quint64(column) << 32) ^ (quint64(row) & 0xffffffffu));
}

void CollisionGrid::place(Sprite *sprite)
{
    const Entry &entry = sprite->gridEntry;
    if (entry.large) {
        largeSprites.push_back(sprite);
        return;
    }
    for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row)
        for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column)
            cells[cellKey(column, row)].push_back(sprite);
}

void CollisionGrid::unplace(Sprite *sprite)
{
    const Entry &entry = sprite->gridEntry;
    if (entry.large) {
        removeFrom(largeSprites, sprite);
        return;
    }
    for (qint64 row = entry.cells.top; row <= entry.cells.bottom; ++row) {
        for (qint64 column = entry.cells.left; column <= entry.cells.right; ++column) {
            const auto cell = cells.find(cellKey(column, row));
            if (cell == cells.end())
                continue;
            removeFrom(cell->second, sprite);
            if (cell->second.empty())
                cells.erase(cell);
        }
    }
}

void CollisionGrid::collectFromCell(qint64 column, qint64 row, const Sprite *sprite,
                                    const QRectF &area, std::vector<Sprite *> &found) const
{
    const auto cell = cells.find(cellKey(column, row));
    if (cell == cells.end())
        return;
    for (Sprite *other : cell->second)
        if (other != sprite && isNear(area, other->gridEntry.bounds))
            found.push_back(other);
}

void CollisionGrid::collectEverywhere(const Sprite *sprite, const QRectF &area,
                                      std::vector<Sprite *> &found) const
{
    for (const auto &cell : cells)
        for (Sprite *other : cell.second)
            if (other != sprite && isNear(area, other->gridEntry.bounds))
                found.push_back(other);
    for (Sprite *other : largeSprites)
        if (other != sprite && isNear(area, other->gridEntry.bounds))
            found.push_back(other);
}
