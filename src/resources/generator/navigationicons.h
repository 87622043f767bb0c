#ifndef TAVIK_NAVIGATIONICONS_H
#define TAVIK_NAVIGATIONICONS_H

class QPainter;

// Icons of movement and control: history arrows, refresh, run, stop and exit,
// each drawn in the 32 x 32 design space.
class NavigationIcons
{
public:
    static void backwardArrow(QPainter &painter);
    static void forwardArrow(QPainter &painter);
    static void refresh(QPainter &painter);
    static void run(QPainter &painter);
    static void stop(QPainter &painter);
    static void exit(QPainter &painter);
};

#endif
