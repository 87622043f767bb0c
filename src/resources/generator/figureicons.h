#ifndef TAVIK_FIGUREICONS_H
#define TAVIK_FIGUREICONS_H

class QPainter;

// Figures: the two user icons and the open hand (32 x 32 design space) and the
// window icon, a small ship (24 x 32 design space).
class FigureIcons
{
public:
    static void anonymousUser(QPainter &painter);
    static void identifiedUser(QPainter &painter);
    static void openHand(QPainter &painter);
    static void windowIcon(QPainter &painter);
};

#endif
