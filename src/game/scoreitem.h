#ifndef TAVIK_SCOREITEM_H
#define TAVIK_SCOREITEM_H

#include <QGraphicsSimpleTextItem>

// The score in the play scene: yellow bold digits right-aligned 10 pixels from the
// window's right edge, under the energy bar, above every sprite.
class ScoreItem : public QGraphicsSimpleTextItem
{
public:
    ScoreItem();

    void showScore(int score);
};

#endif
