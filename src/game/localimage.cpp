#include "game/localimage.h"

#include "store/localstore.h"

namespace {

const QString brokenImage = QStringLiteral(":/images/file_broken.png");

QPixmap imageOrBroken(const QString &path)
{
    QPixmap image;
    if (!path.isEmpty())
        image.load(path);
    if (image.isNull())
        image.load(brokenImage);
    return image;
}

}

QPixmap localImage(const QString &pixmapName)
{
    return imageOrBroken(pixmapName.isEmpty() ? QString() : localPath(pixmapName));
}

QPixmap iconImage(const QString &iconName)
{
    if (iconName.startsWith(QLatin1Char(':')))
        return imageOrBroken(iconName);
    return localImage(iconName);
}
