#ifndef TAVIK_SPRITELAYER_H
#define TAVIK_SPRITELAYER_H

#include <QGraphicsItem>
#include <QRectF>

#include <vector>

class Sprite;

// Paints the play's sprites in one go instead of letting the scene walk and set up each of
// them: a sprite handed to the layer has no contents of its own for the scene, and the
// layer paints it exactly as its pixmap item would, in the scene's stacking order (z, then
// the order of entering). The layer lies just below the score and the energy bar; a sprite
// stacked at or above them stays an ordinary item.
//
// The layer is in its scene only while it holds sprites, and sprites leave it when they
// are destroyed.
class SpriteLayer : public QGraphicsItem
{
public:
    SpriteLayer();
    SpriteLayer(const SpriteLayer &) = delete;
    SpriteLayer &operator=(const SpriteLayer &) = delete;
    ~SpriteLayer() override;

    // Takes the sprite, just added to the scene, if it is stacked below the layer.
    void add(Sprite *sprite);
    void remove(Sprite *sprite);
    // Lets every sprite go back to being painted by the scene.
    void releaseAll();
    bool holds(const Sprite *sprite) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

private:
    void sortByStacking();
    static void setSmoothness(QPainter *painter, const Sprite &sprite);
    static bool isOnlyMoved(const Sprite &sprite);
    static void paintMovedSprite(QPainter *painter, const Sprite &sprite);
    static void paintSprite(QPainter *painter, const Sprite &sprite, const QTransform &base);

    std::vector<Sprite *> sprites;
    bool needsSorting = false;
};

#endif
