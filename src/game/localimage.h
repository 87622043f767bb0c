#ifndef TAVIK_LOCALIMAGE_H
#define TAVIK_LOCALIMAGE_H

#include <QPixmap>
#include <QString>

class Level;

// The image of a page the level names, from the level's store, or the built-in
// broken-file picture when it cannot be loaded.
QPixmap localImage(const QString &pixmapName, const Level &level);

// Like localImage, except that a name beginning with ':' is a built-in resource.
QPixmap iconImage(const QString &iconName, const Level &level);

#endif
