#ifndef TAVIK_ENERGYBAR_H
#define TAVIK_ENERGYBAR_H

class QGraphicsRectItem;
class QGraphicsScene;

// The player's life points in the play scene's top right corner: a bar 150 x 8 pixels,
// 2 pixels from the window's top and right edges, grey on the left for what was lost and
// coloured on the right for what is left: cyan when full, red at 1 point, else yellow.
// Its two rectangle items belong to the scene.
class EnergyBar
{
public:
    explicit EnergyBar(QGraphicsScene *scene);
    EnergyBar(const EnergyBar &) = delete;
    EnergyBar &operator=(const EnergyBar &) = delete;

    void setFull(int fullValue);
    void setCurrent(int currentValue);

    int full() const;
    int current() const;
    QGraphicsRectItem *barItem() const;
    QGraphicsRectItem *backItem() const;

private:
    double filledWidth() const;

    QGraphicsRectItem *bar;
    QGraphicsRectItem *back;
    int fullValue = 0;
    int currentValue = 0;
};

#endif
