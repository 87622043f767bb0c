#ifndef TAVIK_ICONSET_H
#define TAVIK_ICONSET_H

#include "iconcanvas.h"

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

// Every built-in icon: its file name under "images/", its pixel size, the design
// space it is drawn in and the function that draws it.
class IconSet
{
public:
    struct Entry
    {
        QString fileName;
        QSize pixelSize;
        QSizeF designSize;
        IconCanvas::PaintFunction paint;
    };

    static QList<Entry> entries();
};

#endif
