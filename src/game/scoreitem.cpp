/*
 * Places the score anew whenever its text changes, so its right end stays put.
 */
#include "game/scoreitem.h"

#include "game/gamefonts.h"
#include "game/windowrect.h"

#include <QBrush>

namespace {

const qreal overlayZ = 100.0;
const qreal rightMargin = 10.0;
const qreal topOffset = 13.0;

}

ScoreItem::ScoreItem()
{
    setFont(GameFonts::score());
    setZValue(overlayZ);
    setBrush(QBrush(Qt::yellow));
}

void ScoreItem::showScore(int score)
{
    setText(QString::number(score));
    // Needs the new text's width: 50 wide gives x = 300 - 50 - 10 = 240.
    setPos(windowRect.right() - boundingRect().width() - rightMargin, windowRect.top() + topOffset);
}
