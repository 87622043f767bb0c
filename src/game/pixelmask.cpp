#include "game/pixelmask.h"

#include <QBitmap>
#include <QHash>
#include <QPixmap>
#include <QRegion>
#include <QVarLengthArray>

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
        rects.append(QRect(0, 0, pixmap.width(), pixmap.height()));
    } else {
        const QRegion region(mask);
        for (const QRect &rect : region)
            rects.append(rect);
    }
    for (const QRect &rect : std::as_const(rects))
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

// Only the rectangles of each mask that reach the other's bounds can meet. The rectangles
// of a region come in bands from top to bottom, so that their tops and bottoms never
// decrease: rectangles of the second mask wholly above one of the first are wholly above
// every later one, and once one lies wholly below, so do all that follow.
PixelMask::Contact PixelMask::compare(const PixelMask &first, QPointF firstPosition,
                                      const PixelMask &second, QPointF secondPosition)
{
    if (first.isEmpty() || second.isEmpty())
        return apart;
    if (contactOf(first.bounds, firstPosition, second.bounds, secondPosition) == apart)
        return apart;
    QVarLengthArray<const QRect *, 64> candidates;
    for (const QRect &b : second.rects)
        if (contactOf(first.bounds, firstPosition, b, secondPosition) != apart)
            candidates.append(&b);
    Contact result = apart;
    qsizetype start = 0;
    for (const QRect &a : first.rects) {
        if (contactOf(a, firstPosition, second.bounds, secondPosition) == apart)
            continue;
        const double aTop = a.y() + firstPosition.y();
        const double aBottom = a.y() + a.height() + firstPosition.y();
        while (start < candidates.size()) {
            const QRect &b = *candidates[start];
            const double bBottom = b.y() + b.height() + secondPosition.y();
            if (bBottom > aTop || overlap(aTop, aBottom, b.y() + secondPosition.y(), bBottom) >= -touchTolerance)
                break;
            ++start;
        }
        for (qsizetype i = start; i < candidates.size(); ++i) {
            const QRect &b = *candidates[i];
            const double bTop = b.y() + secondPosition.y();
            if (bTop >= aBottom
                && overlap(aTop, aBottom, bTop, b.y() + b.height() + secondPosition.y()) < -touchTolerance)
                break;
            const Contact contact = contactOf(a, firstPosition, b, secondPosition);
            if (contact == overlapping)
                return overlapping;
            result = std::max(result, contact);
        }
    }
    return result;
}

bool PixelMask::isEmpty() const
{
    return rects.isEmpty();
}
