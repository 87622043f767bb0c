#include "game/resultscene.h"

#include "game/windowrect.h"

#include <QFont>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QPushButton>

namespace {

QFont resultFont()
{
    QFont font(QStringLiteral("Lucida Console"), 32, QFont::Bold);
    font.setItalic(false);
    return font;
}

void fitToText(QWidget *widget)
{
    widget->setFixedSize(widget->sizeHint());
}

}

ResultScene::ResultScene(QObject *parent)
    : QGraphicsScene(windowRect, parent)
{
    setItemIndexMethod(QGraphicsScene::NoIndex);
    resultTitleLabel = addLabel(-220, -250);
    resultScoreLabel = addLabel(-220, -200);
    resultPlayButton = addButton(-150, -80);
    resultQuitButton = addButton(-150, 0);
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
}

void ResultScene::setPlayButtonVisible(bool visible)
{
    resultPlayButton->setVisible(visible);
    fitToText(resultPlayButton);
}

void ResultScene::setQuitButtonText(const QString &text)
{
    resultQuitButton->setText(text);
    fitToText(resultQuitButton);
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
QLabel *ResultScene::addLabel(qreal x, qreal y)
{
    auto *label = new QLabel(QStringLiteral("AAAAAAAAAAAAAAAA"));
    label->setFont(resultFont());
    fitToText(label);
    addWidget(label)->setPos(x, y);
    return label;
}

QPushButton *ResultScene::addButton(qreal x, qreal y)
{
    auto *button = new QPushButton;
    button->setFont(resultFont());
    addWidget(button)->setPos(x, y);
    return button;
}
