#ifndef TAVIK_SPRITEBAR_H
#define TAVIK_SPRITEBAR_H

#include <QString>
#include <QPixmap>
#include <QToolBar>

class QAction;
class QKeySequence;
class QActionGroup;
class QSignalMapper;

// The editor's tool bar of sprite kinds: one exclusive, checkable button per choice,
// each mapped to its id (-1 select and move, -2 add a new kind, 0 or more a kind).
// A triggered button makes the mapper emit mappedInt(id).
class SpriteBar : public QToolBar
{
    Q_OBJECT

public:
    explicit SpriteBar(QWidget *parent);

    // A checked button is triggered at once.
    void addSpriteBarAction(const QPixmap &icon, const QString &text, int id, bool checked);
    void updateSpriteBarIcon(const QPixmap &icon, int id);
    void removeSpriteBarAction(int id);
    // The key selects the button; its tool tip shows the key after the text.
    void setShortcut(int id, const QKeySequence &key);

    QActionGroup *actionGroup() const;
    QSignalMapper *mapper() const;
    // The first button with that id, or null.
    QAction *actionOf(int id) const;

private:
    QActionGroup *const group;
    QSignalMapper *const signalMapper;
};

#endif
