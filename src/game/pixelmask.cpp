#include "game/pixelmask.h"

#include <QBitmap>
#include <QHash>
#include <QPixmap>
#include <QRegion>

#include <algorithm>

namespace {

// Edges closer than this count as touching; the overlap of two pixel rectangles is
// otherwise a whole number of pixels shifted by the sprites' positions.
const double touchTolerance = 1e-6;
const int cacheLimit = 512;

// Overlap of [a0, a1) and [b0, b1): positive inside, zero when touching, negative apart.
double overlap(double a0, double a1, double b0, double b1)
{
    return std::min(a1, b1) - std::max(a0, b0);
}

PixelMask::Contact contactOf(const QRect &a, QPointF aPosition, const QRect &b, QPointF bPosition)
{
    const double x = overlap(a.x() + aPosition.x(), a.x() + a.width() + aPosition.x(),
                             b.x() + bPosition.x(), b.x() + b.width() + bPosition.x());
    const double y = overlap(a.y() + aPosition.y(), a.y() + a.height() + aPosition.y(),
                             b.y() + bPosition.y(), b.y() + b.height() + bPosition.y());
    if (x > touchTolerance && y > touchTolerance)
        return PixelMask::overlapping;
    if (x >= -touchTolerance && y >= -touchTolerance)
        return PixelMask::touching;
    return PixelMask::apart;
}

}

PixelMask::PixelMask(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    const QBitmap mask = pixmap.mask();
    if (mask.isNull()) {
        addRect(QRect(0, 0, pixmap.width(), pixmap.height()));
    } else {
        const QRegion region(mask);
        for (const QRect &rect : region)
            addRect(rect);
    }
}

// The rectangles of a region come in bands from top to bottom, each band's left to right.
void PixelMask::addRect(const QRect &rect)
{
    if (rect.isEmpty())
        return;
    const int top = rect.y();
    const int bottom = rect.y() + rect.height();
    if (bands.empty() || bands.back().top != top || bands.back().bottom != bottom)
        bands.push_back({top, bottom, int(spans.size()), int(spans.size())});
    spans.push_back({rect.x(), rect.x() + rect.width()});
    bands.back().endSpan = int(spans.size());
    bounds |= rect;
}

std::shared_ptr<const PixelMask> PixelMask::of(const QPixmap &pixmap)
{
    static QHash<qint64, std::shared_ptr<const PixelMask>> cache;
    const qint64 key = pixmap.cacheKey();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    if (cache.size() >= cacheLimit)
        cache.clear();
    std::shared_ptr<const PixelMask> mask(new PixelMask(pixmap));
    cache.insert(key, mask);
    return mask;
}

// Bands of the second mask wholly above one of the first are wholly above every later
// one, and once one lies wholly below, so do all that follow; the same holds for the
// spans of two bands from left to right. The edges are reckoned as a rectangle's would
// be, so that each pair of spans met gives the contact its two rectangles give.
PixelMask::Contact PixelMask::compare(const PixelMask &first, QPointF firstPosition,
                                      const PixelMask &second, QPointF secondPosition)
{
    if (first.isEmpty() || second.isEmpty())
        return apart;
    if (contactOf(first.bounds, firstPosition, second.bounds, secondPosition) == apart)
        return apart;
    Contact result = apart;
    std::size_t start = 0;
    for (const Band &a : first.bands) {
        const double aTop = a.top + firstPosition.y();
        const double aBottom = a.bottom + firstPosition.y();
        while (start < second.bands.size()) {
            const Band &b = second.bands[start];
            const double bBottom = b.bottom + secondPosition.y();
            if (bBottom > aTop || overlap(aTop, aBottom, b.top + secondPosition.y(), bBottom) >= -touchTolerance)
                break;
            ++start;
        }
        for (std::size_t i = start; i < second.bands.size(); ++i) {
            const Band &b = second.bands[i];
            const double bTop = b.top + secondPosition.y();
            const double rows = overlap(aTop, aBottom, bTop, b.bottom + secondPosition.y());
            if (bTop >= aBottom && rows < -touchTolerance)
                break;
            if (rows < -touchTolerance)
                continue;
            result = std::max(result, compareBands(a, firstPosition, first, b, secondPosition, second, rows));
            if (result == overlapping)
                return overlapping;
        }
    }
    return result;
}

PixelMask::Contact PixelMask::compareBands(const Band &a, QPointF aPosition, const PixelMask &aMask,
                                           const Band &b, QPointF bPosition, const PixelMask &bMask,
                                           double rows)
{
    Contact result = apart;
    int start = b.firstSpan;
    for (int i = a.firstSpan; i < a.endSpan; ++i) {
        const double aLeft = aMask.spans[std::size_t(i)].left + aPosition.x();
        const double aRight = aMask.spans[std::size_t(i)].right + aPosition.x();
        while (start < b.endSpan) {
            const Span &span = bMask.spans[std::size_t(start)];
            const double bRight = span.right + bPosition.x();
            if (bRight > aLeft || overlap(aLeft, aRight, span.left + bPosition.x(), bRight) >= -touchTolerance)
                break;
            ++start;
        }
        for (int j = start; j < b.endSpan; ++j) {
            const Span &span = bMask.spans[std::size_t(j)];
            const double bLeft = span.left + bPosition.x();
            const double columns = overlap(aLeft, aRight, bLeft, span.right + bPosition.x());
            if (bLeft >= aRight && columns < -touchTolerance)
                break;
            if (columns > touchTolerance && rows > touchTolerance)
                return overlapping;
            if (columns >= -touchTolerance && rows >= -touchTolerance)
                result = touching;
        }
    }
    return result;
}

bool PixelMask::isEmpty() const
{
    return bands.empty();
}
