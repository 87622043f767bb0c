#ifndef TAVIK_EFFECTART_H
#define TAVIK_EFFECTART_H

#include <QImage>

// Shots, rocks, scenery and the frames of the explosions of the demo levels.
class EffectArt
{
public:
    static QImage laser();      // 6 x 18, the player's shot
    static QImage bullet();     // 8 x 8, the enemies' shot
    static QImage plasma();     // 14 x 14, the heavy enemies' shot
    static QImage asteroid();   // 40 x 38
    static QImage star();       // 4 x 4
    static QImage planet();     // 80 x 80
    // Frame 1 to frames of an explosion in a square of the given side: a flash that
    // grows into a fireball and fades into smoke.
    static QImage explosion(int side, int frame, int frames);
};

#endif
