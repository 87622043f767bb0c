#ifndef TAVIK_RESULTSCENE_H
#define TAVIK_RESULTSCENE_H

#include <QGraphicsScene>

class QLabel;
class QPointF;
class QPushButton;
class QString;

// The end-of-level screen: a title, the score and two buttons (play again or go on, and
// quit), ordinary widgets in the game window's scene rectangle. The labels are as wide as
// sixteen characters of their font and cut a longer text; the buttons fit their texts.
// A part too wide for its place moves left so that it still ends inside the window.
class ResultScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit ResultScene(QObject *parent = nullptr);

    void setTitle(const QString &title);
    void setScoreText(const QString &text);
    void setPlayButtonText(const QString &text);
    void setPlayButtonVisible(bool visible);
    void setQuitButtonText(const QString &text);

    QLabel *titleLabel() const;
    QLabel *scoreLabel() const;
    QPushButton *playButton() const;
    QPushButton *quitButton() const;

private:
    QLabel *addLabel(const QPointF &place);
    QPushButton *addButton(const QPointF &place);

    QLabel *resultTitleLabel = nullptr;
    QLabel *resultScoreLabel = nullptr;
    QPushButton *resultPlayButton = nullptr;
    QPushButton *resultQuitButton = nullptr;
};

#endif
