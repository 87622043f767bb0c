#ifndef TAVIK_WINDOWRECT_H
#define TAVIK_WINDOWRECT_H

#include <QRectF>

// The game window in scene pixels. y grows downwards; a level reaches upwards from it
// to its negative length.
inline constexpr QRectF windowRect(-300.0, -300.0, 600.0, 600.0);

#endif
