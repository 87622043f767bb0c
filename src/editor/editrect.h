#ifndef TAVIK_EDITRECT_H
#define TAVIK_EDITRECT_H

struct SpriteParameter;

// Edges of the edit scene; the editor's sprites are kept inside them. The top follows
// the level's length once the editor has opened a level.
struct EditRect
{
    double left = -300.0;
    double right = 300.0;
    double top = -300.0;
    double bottom = 300.0;

    // Moves the top-left corner of a width x height sprite inside. For a sprite larger
    // than the rectangle, the right and bottom edges win.
    void clamp(SpriteParameter &parameter, int width, int height) const;
};

#endif
