#ifndef TAVIK_EDITSCENE_H
#define TAVIK_EDITSCENE_H

#include "editor/editrect.h"
#include "editor/movespritecommand.h"
#include "editor/parameteredittool.h"
#include "game/leveleditor.h"
#include "level/spriteparameter.h"

#include <QByteArray>
#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUndoStack>

#include <memory>
#include <utility>

class AddSpriteTool;
class ClipboardTool;
class GameWidget;
class Level;
class ParameterWidget;
class QAction;
class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QPainter;
class SnapControls;
class SnapGrid;
class Sprite;
class SpriteBar;
struct SpriteKind;

// The level editor's scene: the whole level, one selectable and movable sprite per
// instance. It keeps the sprite bar (a child of the game view, over its top-left corner)
// and the parameter editing (ParameterEditTool), and adds sprites where the view is
// clicked in adding mode. The level keeps the kinds and the global values at all times;
// the sprites' own values live here until the level is rebuilt from them.
//
// Ctrl or Shift with a click adds a sprite to the selection or takes it out, with a drag on
// empty space a rubber band adds the sprites it touches (a plain drag there scrolls the
// view). Dragging a selected sprite moves the whole selection; Delete removes it, except
// the player.
//
// Every edit is a command on the undo stack; the stack is emptied whenever the sprites are
// rebuilt from the level, and its clean state is the saved one.
//
// With snapping on, added and dragged sprites land on the grid, which is drawn faintly
// over the level. The arrow keys nudge the selection by a pixel, with Shift by a step of
// the grid; the nudges of one selection in a row are one undo step.
//
// It belongs to the view it is made for: a child of it, which owns it once it is given as
// the view's editor.
class EditScene : public QGraphicsScene, public LevelEditor
{
    Q_OBJECT

public:
    // Sprite bar ids besides the kind indexes.
    enum BarChoice { selectAndMove = -1, addNewKind = -2 };
    enum ParameterMode {
        noParameters = ParameterEditTool::noParameters,
        spriteParameters = ParameterEditTool::spriteParameters,
        levelParameters = ParameterEditTool::levelParameters,
        kindParameters = ParameterEditTool::kindParameters
    };

    // The table is created without a parent: the main window puts it in its layout.
    EditScene(Level *level, GameWidget *view);
    ~EditScene() override;

    QGraphicsScene *scene() override;
    QWidget *parameterPanel() const override;
    void prepareTools() override;
    void showSprites(bool returningFromTest) override;
    void showTools() override;
    void close() override;
    void beginTest() override;
    void endTest() override;
    // In the scene's (ascending) item order.
    QList<SpriteParameter> spriteRecords() const override;
    bool isAddingMode() const override;
    void addSpriteAt(const QPointF &scenePosition) override;
    void restoreAddCursor() override;
    void markSaved() override;

    // Replaces every sprite by those of the level's instances.
    void rebuildFromLevel();
    QList<Sprite *> sprites() const;

    void buildSpriteToolBar();
    void addSpriteBarAction(const QString &iconName, const QString &text, int id, bool checked);
    void updateSpriteBarIcon(const QString &pixmapName, int id);
    void updateEditRect();
    // The edges the sprites are kept in.
    const EditRect &editBounds() const;

    // The table shows a sprite that was pressed or dragged.
    void showSprite(Sprite *sprite, const SpriteParameter &parameter);
    void showMovedSprite(Sprite *sprite, const SpriteParameter &parameter);

    // What the undo commands change. A taken sprite is the caller's; it returns the
    // sprite stacked right above it, before which insertSprite() puts it back.
    Sprite *createSprite(const SpriteParameter &parameter);
    void insertSprite(Sprite *sprite, Sprite *follower);
    Sprite *takeSprite(Sprite *sprite);
    void setSpriteValues(Sprite *sprite, const SpriteParameter &parameter);
    void setSpriteValues(const QList<std::pair<Sprite *, SpriteParameter>> &values);
    void setLevelValues(const LevelData &values);
    void setKindValues(int index, const SpriteKind &kind);
    void appendKindCopy(int baseIndex);
    void removeLastKind();

    QUndoStack *undoStack();
    QAction *undoAction() const;
    QAction *redoAction() const;
    ParameterWidget *parameterTable() const;
    SpriteBar *spriteBar() const;
    int getSelectedKind() const;
    int getParameterMode() const;
    Sprite *getCurrentSprite() const;
    QString getAddCursorPixmapName() const;

    // Copy and paste: the records copy takes (the selection without the player, or else
    // the sprite the table shows), and the sprites a paste adds as one step, which become
    // the selection.
    ClipboardTool *clipboardTool() const;
    QList<SpriteParameter> copyableRecords() const;
    void addSprites(const QList<SpriteParameter> &records, const QString &commandText);
    const SnapGrid &snapGrid() const;
    QAction *snapAction() const;

protected:
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

Q_SIGNALS:
    void sceneChanged();
    void backgroundColorChanged(const QString &colorName);

public Q_SLOTS:
    void spriteBarClicked(int spriteIndex);
    void addSpriteToEditScene(SpriteParameter parameter);
    void removeCurrentSprite() override;

private Q_SLOTS:
    void spriteSelected(SpriteParameter parameter);
    void spriteMoved(SpriteParameter parameter);
    void updateKindImage(int index, const SpriteKind &kind);
    void editSelectionChanged();
    void showSelection();
    void pushSpriteEdit(Sprite *sprite, const SpriteParameter &before,
                        const SpriteParameter &after);
    void pushSpritesEdit(const QList<SpriteChange> &changes);
    void pushLevelEdit(const LevelData &before, const LevelData &after);
    void pushKindEdit(int index, const SpriteKind &before, const SpriteKind &after);
    void undoStackChanged();
    void updateUndoActions();

private:
    void createUndoActions();
    QList<Sprite *> selectedSprites() const;
    QList<Sprite *> spritesToRemove() const;
    Sprite *spriteAt(const QPointF &scenePosition) const;
    void startBand(const QPointF &scenePosition);
    void selectBand();
    void selectMoveMode();
    void selectKind(int index);
    bool addKindFromDialog();
    int askBaseKind() const;
    void confirmNewKind() const;

    void discardSprites();
    void discardSprite(Sprite *sprite);
    int kindCount() const;
    bool isKindIndex(int index) const;

    Level *const level;
    GameWidget *const view;
    EditRect editRect;
    ParameterEditTool *const parameters;
    const QPointer<ParameterWidget> table;
    const std::unique_ptr<AddSpriteTool> adding;
    QPointer<SpriteBar> bar;
    int selectedKind = selectAndMove;
    QUndoStack edits;
    QAction *const undoButton;
    QAction *const redoButton;
    bool testing = false;
    // Counts the presses on sprites: the moves of one press are one drag.
    int dragNumber = 0;
    SpriteParameter dragStart;
    // The other selected sprites a drag carries along.
    QList<MoveSpriteCommand::Move> dragCompanions;
    QGraphicsRectItem *band = nullptr;
    QPointF bandOrigin;
    ClipboardTool *const clipboard;

    void snapToGrid(SpriteParameter &parameter) const;
    bool nudgeFromKey(const QEvent *event);
    QList<Sprite *> spritesToNudge() const;
    void nudgeSprites(const QList<Sprite *> &nudged, const QPointF &offset);

    SnapControls *const snapping;
    // The nudges merge while the same sprites are nudged with nothing pushed in between.
    int nudgeNumber = 0;
    int nudgeIndex = -1;
    QList<Sprite *> lastNudged;
};

#endif
