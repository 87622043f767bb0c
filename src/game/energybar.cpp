/*
 * Splits one strip between two scene rectangles: the filled width goes to the right part and the
 * remainder to the left. Both are laid out again on each setCurrent, which setFull also calls, so
 * the rectangles stay empty until a first value arrives.
 */
#include "game/energybar.h"

#include "game/windowrect.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <algorithm>

namespace {

const double barWidth = 150.0;
const double barHeight = 8.0;
const double barMargin = 2.0;
const qreal overlayZ = 100.0;

QGraphicsRectItem *createPart(QGraphicsScene *scene, Qt::GlobalColor color)
{
    auto *item = new QGraphicsRectItem;
    item->setZValue(overlayZ);
    item->setBrush(QBrush(color));
    scene->addItem(item);
    return item;
}

}

EnergyBar::EnergyBar(QGraphicsScene *scene)
    : bar(createPart(scene, Qt::yellow)), back(createPart(scene, Qt::gray))
{
}

void EnergyBar::setFull(int value)
{
    fullValue = value;
    setCurrent(value);
}

void EnergyBar::setCurrent(int value)
{
    currentValue = value;
    // Full is tested first, so a full value of 1 shows cyan, not red.
    const Qt::GlobalColor color = currentValue == fullValue ? Qt::cyan
                                  : currentValue == 1       ? Qt::red
                                                            : Qt::yellow;
    bar->setBrush(QBrush(color));
    const double filled = filledWidth();
    const double left = windowRect.right() - barWidth - barMargin;
    const double top = windowRect.top() + barMargin;
    bar->setRect(left + (barWidth - filled), top, filled, barHeight);
    back->setRect(left, top, barWidth - filled, barHeight);
}

int EnergyBar::full() const
{
    return fullValue;
}

int EnergyBar::current() const
{
    return currentValue;
}

QGraphicsRectItem *EnergyBar::barItem() const
{
    return bar;
}

QGraphicsRectItem *EnergyBar::backItem() const
{
    return back;
}

// Life points below 0 or above the full value keep the bar within its 150 pixels.
double EnergyBar::filledWidth() const
{
    // Keeps zero out of the division below; with both values at 0 the bar is full.
    if (fullValue <= 0)
        return currentValue >= fullValue ? barWidth : 0.0;
    // The double barWidth comes first, so the division keeps fractions: 1 of 4 gives 37.5 pixels.
    return std::clamp(barWidth * currentValue / fullValue, 0.0, barWidth);
}
