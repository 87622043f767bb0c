#include "game/resultscene.h"

#include "game/gamefonts.h"
#include "game/windowrect.h"

#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QPushButton>

namespace {

const QPointF titlePlace(-220, -250);
const QPointF scorePlace(-220, -200);
const QPointF playPlace(-150, -80);
const QPointF quitPlace(-150, 0);
// Keeps the parts this far from the window's right edge when they would pass it.
const qreal rightMargin = 10.0;

// The proxy keeps the size limits it took from the widget before: it would not follow a
// widget that shrinks below them and would show an empty strip beside it.
void fitToText(QWidget *widget)
{
    widget->setFixedSize(widget->sizeHint());
    QGraphicsProxyWidget *proxy = widget->graphicsProxyWidget();
    if (!proxy)
        return;
    // Public on the layout item only: it drops the limits the proxy cached.
    static_cast<QGraphicsLayoutItem *>(proxy)->updateGeometry();
    proxy->resize(widget->size());
}

// A part wider than the room right of its place (a long translation) moves left so that
// it ends inside the window; the parts that fit stay where they are.
void keepInsideWindow(QWidget *widget, const QPointF &place)
{
    QGraphicsProxyWidget *proxy = widget->graphicsProxyWidget();
    const qreal widest = windowRect.right() - rightMargin - widget->width();
    proxy->setPos(qMax(windowRect.left(), qMin(place.x(), widest)), place.y());
}

}

ResultScene::ResultScene(QObject *parent)
    : QGraphicsScene(windowRect, parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
    resultTitleLabel = addLabel(titlePlace);
    resultScoreLabel = addLabel(scorePlace);
    resultPlayButton = addButton(playPlace);
    resultQuitButton = addButton(quitPlace);
}

void ResultScene::setTitle(const QString &title)
{
    resultTitleLabel->setText(title);
}

void ResultScene::setScoreText(const QString &text)
{
    resultScoreLabel->setText(text);
}

void ResultScene::setPlayButtonText(const QString &text)
{
    resultPlayButton->setText(text);
    fitToText(resultPlayButton);
    keepInsideWindow(resultPlayButton, playPlace);
}

void ResultScene::setPlayButtonVisible(bool visible)
{
    resultPlayButton->setVisible(visible);
    fitToText(resultPlayButton);
    keepInsideWindow(resultPlayButton, playPlace);
}

void ResultScene::setQuitButtonText(const QString &text)
{
    resultQuitButton->setText(text);
    fitToText(resultQuitButton);
    keepInsideWindow(resultQuitButton, quitPlace);
}

QLabel *ResultScene::titleLabel() const
{
    return resultTitleLabel;
}

QLabel *ResultScene::scoreLabel() const
{
    return resultScoreLabel;
}

QPushButton *ResultScene::playButton() const
{
    return resultPlayButton;
}

QPushButton *ResultScene::quitButton() const
{
    return resultQuitButton;
}

// The placeholder fixes the label's width to sixteen characters of the font.
QLabel *ResultScene::addLabel(const QPointF &place)
{
    auto *label = new QLabel(QStringLiteral("AAAAAAAAAAAAAAAA"));
    label->setFont(GameFonts::result());
    fitToText(label);
    addWidget(label);
    keepInsideWindow(label, place);
    return label;
}

QPushButton *ResultScene::addButton(const QPointF &place)
{
    auto *button = new QPushButton;
    button->setFont(GameFonts::result());
    addWidget(button)->setPos(place);
    return button;
}
