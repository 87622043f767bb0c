/*
 * Shows the score as text whose position is worked out anew for each value.
 */
#include "game/scoreitem.h"

#include "game/windowrect.h"

#include <QBrush>
#include <QFont>

namespace {

const qreal overlayZ = 100.0;
const qreal rightMargin = 10.0;
const qreal topOffset = 13.0;

}

ScoreItem::ScoreItem()
{
    QFont font(QStringLiteral("Times"), 16, QFont::Bold);
    font.setItalic(false);
    setFont(font);
    setZValue(overlayZ);
    setBrush(QBrush(Qt::yellow));
}

void ScoreItem::showScore(int score)
{
    setText(QString::number(score));
    // Measured after setText(), because the new digits' width decides where the left edge goes.
    setPos(windowRect.right() - boundingRect().width() - rightMargin, windowRect.top() + topOffset);
}
