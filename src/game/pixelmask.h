#ifndef TAVIK_PIXELMASK_H
#define TAVIK_PIXELMASK_H

#include <QPointF>
#include <QRect>

#include <memory>
#include <vector>

class QPixmap;

// The opaque pixels of an image as bands of rows with the same spans: the same area as
// the shape that a QGraphicsPixmapItem takes from the image (QRegion of its mask, or the
// whole image when it has no mask). Two masks at given positions are compared without painter paths:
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
    // Rows top to bottom (exclusive) whose opaque pixels are the same spans.
    struct Band
    {
        int top = 0;
        int bottom = 0;
        int firstSpan = 0;
        int endSpan = 0;
    };
    // Columns left to right (exclusive), in the order of a band, left to right.
    struct Span
    {
        int left = 0;
        int right = 0;
    };

    explicit PixelMask(const QPixmap &pixmap);
    void addRect(const QRect &rect);
    static Contact compareBands(const Band &a, QPointF aPosition, const PixelMask &aMask, const Band &b,
                                QPointF bPosition, const PixelMask &bMask, double rows);

    std::vector<Band> bands;
    std::vector<Span> spans;
    QRect bounds;
};

#endif
