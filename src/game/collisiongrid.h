#ifndef TAVIK_COLLISIONGRID_H
#define TAVIK_COLLISIONGRID_H

#include <QRectF>
#include <QtGlobal>

#include <unordered_map>
#include <vector>

class Sprite;

// A uniform grid over the scene that finds the sprites whose bounding rectangles come
// near a given sprite without looking at every sprite of the scene. It only narrows the
// search: the exact shape test stays with QGraphicsItem::collidesWithItem.
//
// A sprite is inserted right after it is added to its scene, so that the insertion order
// is the scene's stacking order among sprites of equal z. Sprites report every change of
// their position or image (update) and leave the grid when they are destroyed.
class CollisionGrid
{
public:
    // Cells covered by a bounding rectangle, inclusive.
    struct CellRange
    {
        qint64 left = 0;
        qint64 top = 0;
        qint64 right = -1;
        qint64 bottom = -1;
        bool operator==(const CellRange &other) const;
    };

    // A sprite's registration, held by the sprite.
    struct Entry
    {
        CollisionGrid *grid = nullptr;
        int slot = -1;
        CellRange cells;
        bool large = false;   // too large or too far out for cells: always a candidate
    };

    CollisionGrid() = default;
    CollisionGrid(const CollisionGrid &) = delete;
    CollisionGrid &operator=(const CollisionGrid &) = delete;
    ~CollisionGrid();

    void insert(Sprite *sprite);
    void remove(Sprite *sprite);
    void update(Sprite *sprite);

    // The other sprites whose bounding rectangles touch or nearly touch the sprite's,
    // topmost first (the latest inserted first).
    std::vector<Sprite *> candidates(const Sprite *sprite) const;

    int size() const;

private:
    // What a search reads of a sprite, kept together for all sprites so that a search
    // does not visit the sprites themselves. A cell lists indexes into them.
    struct Slot
    {
        // The bounds widened by the margin of nearness, edge by edge.
        double nearLeft = 0;
        double nearTop = 0;
        double nearRight = 0;
        double nearBottom = 0;
        quint64 order = 0;
        Sprite *sprite = nullptr;
        QRectF bounds;
        void setBounds(const QRectF &newBounds);
    };
    using Cell = std::vector<int>;

    static QRectF searchArea(const QRectF &bounds);
    static bool computeCells(const QRectF &bounds, CellRange &cells);
    static qint64 cellKey(qint64 column, qint64 row);

    int takeSlot();
    void place(const Entry &entry);
    void unplace(const Entry &entry);
    void collectNear(const Cell &cell, int slot, const QRectF &area, std::vector<int> &found) const;
    void collectFromCell(qint64 column, qint64 row, int slot, const QRectF &area,
                         std::vector<int> &found) const;
    void collectEverywhere(int slot, const QRectF &area, std::vector<int> &found) const;

    std::vector<Slot> records;
    std::vector<int> freeSlots;
    // Reused by every search.
    mutable std::vector<int> foundSlots;
    std::unordered_map<qint64, Cell> cells;
    Cell largeSprites;
    quint64 nextOrder = 0;
    int count = 0;
};

#endif
