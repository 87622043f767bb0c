#ifndef TAVIK_CLIPBOARDTOOL_H
#define TAVIK_CLIPBOARDTOOL_H

#include "level/spriteparameter.h"

#include <QList>
#include <QObject>
#include <QPointF>

class EditScene;
class Level;
class QAction;
class QGraphicsView;
struct EditRect;

// Copy, cut, paste and duplicate of the editor's sprites, with their actions (Ctrl+C,
// Ctrl+X, Ctrl+V, Ctrl+D). The system clipboard holds the sprites as SpriteClipText, so
// that they can be pasted into another level or read in a text editor.
//
// Pasted and duplicated sprites keep their layout: their top-left corner goes to the
// cursor when it is over the view, else they are shifted by a fixed step; each is kept
// inside the edit rectangle. The scene, level, rectangle and view are not owned.
class ClipboardTool : public QObject
{
    Q_OBJECT

public:
    static constexpr double pasteStep = 16.0;

    ClipboardTool(EditScene &scene, const Level &level, const EditRect &bounds,
                  QGraphicsView &view);

    QList<QAction *> actions() const;
    QAction *copyAction() const;
    QAction *cutAction() const;
    QAction *pasteAction() const;
    QAction *duplicateAction() const;
    void setEnabled(bool enabled);

public Q_SLOTS:
    // Nothing happens without sprites to copy, or with a clipboard text of no sprites.
    void copy();
    void cut();
    void paste();
    void duplicate();

private:
    QAction *createAction(const QString &name, const QString &text, const QKeySequence &key);
    QList<SpriteParameter> placed(QList<SpriteParameter> sprites) const;
    QPointF shiftFrom(const QPointF &topLeft) const;

    EditScene &scene;
    const Level &level;
    const EditRect &bounds;
    QGraphicsView &view;
    QAction *const copyButton;
    QAction *const cutButton;
    QAction *const pasteButton;
    QAction *const duplicateButton;
};

#endif
