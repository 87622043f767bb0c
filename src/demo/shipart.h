#ifndef TAVIK_SHIPART_H
#define TAVIK_SHIPART_H

#include <QImage>

// The ships of the demo levels, seen from above: the player's ship points up, the
// enemies point down, towards the player.
class ShipArt
{
public:
    static QImage player();      // 32 x 36
    static QImage scout();       // 30 x 24
    static QImage fighter();     // 34 x 32
    static QImage bomber();      // 52 x 40
    static QImage mothership();  // 128 x 64
    static QImage pod();         // 36 x 36
};

#endif
