#ifndef TAVIK_SPRITEKIND_H
#define TAVIK_SPRITEKIND_H

#include "level/spriteparameter.h"

#include <QByteArray>

// One kind of sprite of a level: its image, its explosion animation and the
// parameters given to its new sprites and shots.
struct SpriteKind
{
    int id = 0;
    SpriteParameter defaults;
    QByteArray pixmapName;      // page name of the image
    int pixmapWidth = 0;
    int pixmapHeight = 0;
    QByteArray animationName;   // generic name: frame n of "a.png" is "an.png"
    int animationLength = 0;
    int animationDelay = 0;     // frames between two animation images

    // The parameter-table form: id, pixmapName, animationName, animationLength,
    // animationDelay, then the values of defaults. The pixmap size is not part of it.
    QByteArray toText() const;
    void fromText(const QByteArray &text);

    // The level-file form, with the pixmap size and the defaults as one nested text.
    QByteArray toLine() const;
    void fromLine(const QByteArray &line);

    bool validate();

    // Reads the size of the image in imagePath (the local file of pixmapName); 0 x 0
    // when it cannot be read.
    void loadPixmapSize(const QString &imagePath);
};

bool operator==(const SpriteKind &left, const SpriteKind &right);
bool operator!=(const SpriteKind &left, const SpriteKind &right);

#endif
