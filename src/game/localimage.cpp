/*
 * Turns a picture name into a pixmap, through the level's page path or straight from the
 * resources, with one shared fallback.
 */
#include "game/localimage.h"

#include "level/level.h"

namespace {

const QString brokenImage = QStringLiteral(":/images/file_broken.png");

QPixmap imageOrBroken(const QString &path)
{
    QPixmap image;
    if (!path.isEmpty())
        image.load(path);
    // Both an empty path and a failed load leave the pixmap null.
    if (image.isNull())
        image.load(brokenImage);
    return image;
}

}

QPixmap localImage(const QString &pixmapName, const Level &level)
{
    return imageOrBroken(level.pagePath(pixmapName));
}

QPixmap iconImage(const QString &iconName, const Level &level)
{
    if (iconName.startsWith(QLatin1Char(':')))
        return imageOrBroken(iconName);
    return localImage(iconName, level);
}
