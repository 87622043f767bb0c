#ifndef TAVIK_PIXELMASK_H
#define TAVIK_PIXELMASK_H

#include <QList>
#include <QPointF>
#include <QRect>

#include <memory>

class QPixmap;

// The opaque pixels of an image as rectangles, the same area as the shape that a
// QGraphicsPixmapItem takes from the image (QRegion of its mask, or the whole image when
// it has no mask). Two masks at given positions are compared without painter paths:
// clearly overlapping or clearly apart is decided here, and only edges that touch are
// left to Qt's own shape test.
class PixelMask
{
public:
    enum Contact { apart, touching, overlapping };

    // Shared by every pixmap with the same cache key (loading one file twice gives one).
    static std::shared_ptr<const PixelMask> of(const QPixmap &pixmap);

    static Contact compare(const PixelMask &first, QPointF firstPosition,
                           const PixelMask &second, QPointF secondPosition);

    bool isEmpty() const;

private:
    explicit PixelMask(const QPixmap &pixmap);

    QList<QRect> rects;
    QRect bounds;
};

#endif
