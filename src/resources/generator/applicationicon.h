#ifndef TAVIK_APPLICATIONICON_H
#define TAVIK_APPLICATIONICON_H

#include <QImage>
#include <QString>

// The icon that desktops show for the program: the window icon's ship, centred on a
// square canvas, as an icon theme wants it, at any pixel size.
class ApplicationIcon
{
public:
    static QImage paint(int pixelSize);
    // <N>x<N>/apps/<name>.png, the path of the icon of that size in an icon theme folder.
    static QString themePath(int pixelSize, const QString &name);
};

#endif
