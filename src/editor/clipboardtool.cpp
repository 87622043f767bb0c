/*
 * Moves groups of sprites between the edit scene and the system clipboard as text. paste() reads
 * its sprites from that text, while duplicate() takes them straight from the scene and leaves the
 * clipboard alone. Both pass them through placed(), which shifts the group as a whole and then
 * clamps each sprite, and hand the result to the scene in one call.
 */
#include "editor/clipboardtool.h"

#include "editor/editortexts.h"

#include "editor/editrect.h"
#include "editor/editscene.h"
#include "editor/spritecliptext.h"
#include "game/localimage.h"
#include "level/level.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeySequence>

#include <algorithm>

namespace {

// Takes the smallest x and the smallest y, perhaps from different sprites: (10, 50) and (30, 20)
// give (10, 20). The list must not be empty.
QPointF topLeftOf(const QList<SpriteParameter> &sprites)
{
    QPointF corner(sprites.first().x, sprites.first().y);
    for (const SpriteParameter &sprite : sprites) {
        corner.setX(std::min(corner.x(), sprite.x));
        corner.setY(std::min(corner.y(), sprite.y));
    }
    return corner;
}

}

// The scene is the QObject parent and so deletes the tool. createAction() already reads level in
// the initializer list, so level must stay declared before the buttons.
ClipboardTool::ClipboardTool(EditScene &editScene, const Level &editedLevel,
                             const EditRect &editBounds, QGraphicsView &editView)
    : QObject(&editScene), scene(editScene), level(editedLevel), bounds(editBounds),
      view(editView),
      copyButton(createAction(QStringLiteral("copy"), editorText("Copy"),
                              QKeySequence(Qt::CTRL | Qt::Key_C))),
      cutButton(createAction(QStringLiteral("cut"), editorText("Cut"),
                             QKeySequence(Qt::CTRL | Qt::Key_X))),
      pasteButton(createAction(QStringLiteral("paste"), editorText("Paste"),
                               QKeySequence(Qt::CTRL | Qt::Key_V))),
      duplicateButton(createAction(QStringLiteral("duplicate"), editorText("Duplicate"),
                                   QKeySequence(Qt::CTRL | Qt::Key_D)))
{
    connect(copyButton, &QAction::triggered, this, &ClipboardTool::copy);
    connect(cutButton, &QAction::triggered, this, &ClipboardTool::cut);
    connect(pasteButton, &QAction::triggered, this, &ClipboardTool::paste);
    connect(duplicateButton, &QAction::triggered, this, &ClipboardTool::duplicate);
}

// The action "copyAction" shows the icon ":/images/copy.png", and so on.
QAction *ClipboardTool::createAction(const QString &name, const QString &text,
                                     const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name + QStringLiteral("Action"));
    action->setIcon(iconImage(QStringLiteral(":/images/%1.png").arg(name), level));
    setShownShortcut(*action, key);
    return action;
}

QList<QAction *> ClipboardTool::actions() const
{
    return {copyButton, cutButton, pasteButton, duplicateButton};
}

QAction *ClipboardTool::copyAction() const
{
    return copyButton;
}

QAction *ClipboardTool::cutAction() const
{
    return cutButton;
}

QAction *ClipboardTool::pasteAction() const
{
    return pasteButton;
}

QAction *ClipboardTool::duplicateAction() const
{
    return duplicateButton;
}

void ClipboardTool::setEnabled(bool enabled)
{
    const QList<QAction *> all = actions();
    for (QAction *action : all)
        action->setEnabled(enabled);
}

void ClipboardTool::copy()
{
    const QList<SpriteParameter> sprites = scene.copyableRecords();
    // With nothing to copy, the clipboard keeps its earlier content.
    if (!sprites.isEmpty())
        QGuiApplication::clipboard()->setText(SpriteClipText::write(sprites, level));
}

// The player is never copied, so it stays.
void ClipboardTool::cut()
{
    // copy() reads the records from the scene, so it has to run before the removal changes it.
    copy();
    scene.removeCurrentSprite();
}

void ClipboardTool::paste()
{
    const QList<SpriteParameter> sprites =
        SpriteClipText::read(QGuiApplication::clipboard()->text(), level);
    if (!sprites.isEmpty())
        scene.addSprites(placed(sprites), editorText("paste sprites"));
}

void ClipboardTool::duplicate()
{
    const QList<SpriteParameter> sprites = scene.copyableRecords();
    if (!sprites.isEmpty())
        scene.addSprites(placed(sprites), editorText("duplicate sprites"));
}

// Works on its own copy of a list that must not be empty. With a top-left corner of (10, 20) and
// the cursor at (110, 120), every sprite moves by (100, 100). Clamping is done per sprite, so near
// an edge the layout may be squeezed.
QList<SpriteParameter> ClipboardTool::placed(QList<SpriteParameter> sprites) const
{
    const QPointF shift = shiftFrom(topLeftOf(sprites));
    for (SpriteParameter &sprite : sprites) {
        sprite.x += shift.x();
        sprite.y += shift.y();
        bounds.clamp(sprite, level.getSpriteKindWidth(sprite.shapeIndex),
                     level.getSpriteKindHeight(sprite.shapeIndex));
    }
    return sprites;
}

QPointF ClipboardTool::shiftFrom(const QPointF &topLeft) const
{
    // Both rect() and mapToScene() work in viewport coordinates, hence the conversion from the
    // screen position.
    const QPoint cursor = view.viewport()->mapFromGlobal(QCursor::pos());
    if (!view.viewport()->rect().contains(cursor))
        return QPointF(pasteStep, pasteStep);
    return view.mapToScene(cursor) - topLeft;
}
