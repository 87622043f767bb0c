#ifndef TAVIK_LOCALIMAGE_H
#define TAVIK_LOCALIMAGE_H

#include <QPixmap>
#include <QString>

// The locally stored image of a page, or the built-in broken-file picture when it cannot
// be loaded.
QPixmap localImage(const QString &pixmapName);

// Like localImage, except that a name beginning with ':' is a built-in resource.
QPixmap iconImage(const QString &iconName);

#endif
