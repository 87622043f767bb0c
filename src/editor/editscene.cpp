/*
 * Shows the sprites of a level as selectable, movable items and turns mouse, key, tool bar and
 * parameter table input into commands on one undo stack. Pushing a command runs it at once, so
 * code after a push already sees its result. rebuildFromLevel fills the scene from the level, and
 * endTest writes the sprites back to it. A press stores the drag's start and companions, which the
 * following move reports read. The edit rectangle is shared by reference with the adding and
 * clipboard tools, and prepareTools builds the tool bar and sets that rectangle.
 */
#include "editor/editscene.h"

#include "editor/editortexts.h"

#include "editor/addkindcommand.h"
#include "editor/addspritecommand.h"
#include "editor/addspritetool.h"
#include "editor/clipboardtool.h"
#include "editor/editkindcommand.h"
#include "editor/editlevelcommand.h"
#include "editor/editspritecommand.h"
#include "editor/editspritescommand.h"
#include "editor/movespritecommand.h"
#include "editor/removespritecommand.h"
#include "editor/parameteredittool.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "editor/snapcontrols.h"
#include "editor/snapgrid.h"
#include "editor/spritebar.h"
#include "game/gamewidget.h"
#include "game/localimage.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/level.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QKeySequence>
#include <QtGlobal>

namespace {

// Only a single digit can be typed as a shortcut, so kinds from index 10 on have a button but no
// key.
const int lastKindWithKey = 9;
// High enough to draw the selection band over sprites of ordinary stacking values.
const qreal bandZ = 1e6;
const Qt::KeyboardModifiers selectionModifiers = Qt::ControlModifier | Qt::ShiftModifier;

// The items toggle their selection with Ctrl only.
void shiftAsControl(QGraphicsSceneMouseEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier)
        event->setModifiers((event->modifiers() & ~Qt::ShiftModifier) | Qt::ControlModifier);
}

// S selects and moves, N adds a kind, a digit chooses the kind of that index.
QKeySequence modeKey(int id)
{
    switch (id) {
    case EditScene::selectAndMove:
        return QKeySequence(Qt::Key_S);
    case EditScene::addNewKind:
        return QKeySequence(Qt::Key_N);
    default:
        // Qt numbers the digit keys consecutively, so id 3 gives Key_0 + 3, the key 3. An empty
        // sequence tells addSpriteBarAction to set no shortcut.
        return id >= 0 && id <= lastKindWithKey ? QKeySequence(Qt::Key_0 + id) : QKeySequence();
    }
}

}

EditScene::EditScene(Level *level, GameWidget *view)
    : QGraphicsScene(windowRect, view), level(level), view(view),
      parameters(new ParameterEditTool(level, editRect, this)), table(parameters->table()),
      adding(std::make_unique<AddSpriteTool>(*level, editRect, *view)),
      undoButton(new QAction(this)), redoButton(new QAction(this)),
      clipboard(new ClipboardTool(*this, *level, editRect, *view)),
      snapping(new SnapControls(this))
{
    createUndoActions();
    // The grid is painted in drawForeground, so a change of it shows only after a repaint.
    connect(snapping, &SnapControls::gridChanged, this, [this] { update(); });
    // The filter sees the view's key presses before the view does, which lets an arrow key nudge
    // sprites instead of scrolling.
    view->installEventFilter(this);
    connect(this, &EditScene::sceneChanged, view, &GameWidget::sceneChanged);
    connect(this, &EditScene::backgroundColorChanged, view, &GameWidget::setBackgroundColor);
    connect(this, &QGraphicsScene::selectionChanged, this, &EditScene::editSelectionChanged);
    connect(parameters, &ParameterEditTool::spriteEditAsked, this, &EditScene::pushSpriteEdit);
    connect(parameters, &ParameterEditTool::spritesEditAsked, this, &EditScene::pushSpritesEdit);
    connect(parameters, &ParameterEditTool::levelEditAsked, this, &EditScene::pushLevelEdit);
    connect(parameters, &ParameterEditTool::kindEditAsked, this, &EditScene::pushKindEdit);
    connect(&edits, &QUndoStack::indexChanged, this, &EditScene::undoStackChanged);
    connect(&edits, &QUndoStack::cleanChanged, view, &GameWidget::editsCleanChanged);
    connect(parameters, &ParameterEditTool::backgroundColorChanged, this,
            &EditScene::backgroundColorChanged);
    connect(parameters, &ParameterEditTool::levelLengthChanged, this, &EditScene::updateEditRect);
    connect(parameters, &ParameterEditTool::kindImageChanged, this, &EditScene::updateKindImage);
}

// The sprites go while this object is still whole: removing a selected sprite signals
// a selection change. The commands go first, with the sprites out of the scene they keep.
EditScene::~EditScene()
{
    disconnect(this, &QGraphicsScene::selectionChanged, this, &EditScene::editSelectionChanged);
    // Clearing the stack emits its change signals. They are cut first, so that neither the actions
    // nor the view react to a scene that is going away.
    edits.disconnect();
    edits.clear();
    clear();
    // Deleted here and not with the scene's remaining children, which go only after the members of
    // this class, among them the edit rectangle the tool was given.
    delete parameters;
}

QGraphicsScene *EditScene::scene()
{
    return this;
}

QWidget *EditScene::parameterPanel() const
{
    return table;
}

void EditScene::prepareTools()
{
    buildSpriteToolBar();
    updateEditRect();
}

// Sprites selected before a test are still selected after it.
void EditScene::showSprites(bool returningFromTest)
{
    // After a test the sprites in the scene are the valid state and the level is written from
    // them, so the undo stack keeps its steps. Otherwise the level is the source, and the stack is
    // emptied with the old sprites.
    if (returningFromTest)
        endTest();
    else
        rebuildFromLevel();
    showSelection();
}

void EditScene::createUndoActions()
{
    undoButton->setObjectName(QStringLiteral("undoAction"));
    undoButton->setIcon(iconImage(QStringLiteral(":/images/backwardarrow.png"), *level));
    undoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoButton->setObjectName(QStringLiteral("redoAction"));
    redoButton->setIcon(iconImage(QStringLiteral(":/images/forwardarrow.png"), *level));
    redoButton->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undoButton, &QAction::triggered, &edits, &QUndoStack::undo);
    connect(redoButton, &QAction::triggered, &edits, &QUndoStack::redo);
    // The text signals are needed besides the two for availability: a further push can leave
    // canUndo true while the step named in the label changes.
    connect(&edits, &QUndoStack::canUndoChanged, this, &EditScene::updateUndoActions);
    connect(&edits, &QUndoStack::canRedoChanged, this, &EditScene::updateUndoActions);
    connect(&edits, &QUndoStack::undoTextChanged, this, &EditScene::updateUndoActions);
    connect(&edits, &QUndoStack::redoTextChanged, this, &EditScene::updateUndoActions);
    updateUndoActions();
}

// A test game neither enters the stack nor undoes it.
void EditScene::updateUndoActions()
{
    undoButton->setEnabled(edits.canUndo() && !testing);
    redoButton->setEnabled(edits.canRedo() && !testing);
    // With nothing to undo the stack's text is empty and trimming leaves "Undo"; after a removal
    // of several sprites the label reads "Undo remove sprites", as far as the texts are not
    // translated.
    const QString undoText = editorText("Undo %1").arg(edits.undoText());
    const QString redoText = editorText("Redo %1").arg(edits.redoText());
    undoButton->setText(undoText.trimmed());
    undoButton->setToolTip(undoText.trimmed());
    redoButton->setText(redoText.trimmed());
    redoButton->setToolTip(redoText.trimmed());
}

void EditScene::undoStackChanged()
{
    // Undoing back to the saved step makes the stack clean, which is no unsaved change; the view
    // hears of that through cleanChanged instead.
    if (!edits.isClean())
        emit sceneChanged();
}

void EditScene::rebuildFromLevel()
{
    // The commands go before the sprites they refer to. An emptied stack is clean, so this does
    // not report a changed scene.
    edits.clear();
    discardSprites();
    // These sprites are added without commands: opening a level is not a step that can be undone.
    for (const auto &instance : level->instances)
        addSpriteToEditScene(instance.second);
}

void EditScene::showTools()
{
    if (bar)
        bar->show();
    if (table)
        table->show();
}

void EditScene::close()
{
    discardSprites();
    // The discarded sprites are deleted later by the event loop, so the table has to let go of the
    // one it shows.
    parameters->forgetSprite();
    adding->setActive(false);
    if (bar)
        bar->hide();
    if (table)
        table->hide();
}

void EditScene::beginTest()
{
    // Set before updateUndoActions, which reads it to disable both actions. The sprites stay in
    // the scene, and endTest relies on finding them there.
    testing = true;
    updateUndoActions();
    clipboard->setEnabled(false);
    adding->setActive(false);
    if (bar)
        bar->hide();
    if (table)
        table->setEnabled(false);
}

void EditScene::endTest()
{
    testing = false;
    updateUndoActions();
    clipboard->setEnabled(true);
    if (table)
        table->setEnabled(true);
    // The level's instances are replaced by the records of the sprites in the scene, in their
    // stacking order. The tool bar hidden by beginTest is left to showTools.
    level->setInstancesFromItems(spriteRecords());
}

QList<SpriteParameter> EditScene::spriteRecords() const
{
    QList<SpriteParameter> records;
    const QList<Sprite *> all = sprites();
    for (const Sprite *sprite : all)
        records.append(sprite->getParameter());
    return records;
}

QList<Sprite *> EditScene::sprites() const
{
    QList<Sprite *> result;
    // Ascending order lists the lowest item first and, among equal stacking values, the one
    // inserted first. Callers such as spriteRecords and takeSprite depend on it. The cast leaves
    // out other items, such as the selection band.
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        if (auto *sprite = dynamic_cast<Sprite *>(item))
            result.append(sprite);
    }
    return result;
}

void EditScene::buildSpriteToolBar()
{
    // The old bar is hidden at once because deleteLater removes it only when control is back in
    // the event loop. The undo and redo actions are children of the scene, so they outlive it and
    // join the new bar.
    if (bar) {
        bar->hide();
        bar->deleteLater();
    }
    bar = new SpriteBar(view);
    bar->setObjectName(QStringLiteral("spriteBar"));
    connect(bar->mapper(), &QSignalMapper::mappedInt, this, &EditScene::spriteBarClicked);
    bar->addAction(undoButton);
    bar->addAction(redoButton);
    bar->addActions(clipboard->actions());
    snapping->addTo(*bar);

    addSpriteBarAction(QStringLiteral(":/images/openhand.png"), editorText("Select and Move"),
                       selectAndMove, true);
    for (int index = 0; index < kindCount(); ++index) {
        const SpriteKind &kind = level->data.kinds.at(index);
        const QString name = QString::fromLatin1(kind.pixmapName);
        const QString text = index == 0 ? editorText("Player sprite")
                                        : editorText("Add: %1").arg(name);
        // The id given here comes back in spriteBarClicked, where it serves as an index into the
        // kinds. A kind's id therefore has to equal its position in the list.
        addSpriteBarAction(name, text, kind.id, false);
    }
    addSpriteBarAction(QStringLiteral(":/images/add.png"),
                       editorText("Add a new kind of sprite..."), addNewKind, false);
    bar->resize(bar->sizeHint());
}

void EditScene::addSpriteBarAction(const QString &iconName, const QString &text, int id,
                                   bool checked)
{
    if (!bar)
        return;
    bar->addSpriteBarAction(iconImage(iconName, *level), text, id, checked);
    const QKeySequence key = modeKey(id);
    if (!key.isEmpty())
        bar->setShortcut(id, key);
}

void EditScene::updateSpriteBarIcon(const QString &pixmapName, int id)
{
    if (bar)
        bar->updateSpriteBarIcon(localImage(pixmapName, *level), id);
}

// Runs when the tools are prepared and when the level's length changes. The tools that hold a
// reference to editRect see the new edges without being told.
void EditScene::updateEditRect()
{
    editRect.left = windowRect.left();
    editRect.top = level->data.levelLength;
    editRect.right = windowRect.left() + windowRect.width();
    editRect.bottom = windowRect.top() + windowRect.height();
    const QRectF rectangle(editRect.left, editRect.top, editRect.right - editRect.left,
                           editRect.bottom - editRect.top);
    setSceneRect(rectangle);
    // A view with a scene rectangle of its own no longer follows the scene's, so both are set.
    view->setSceneRect(rectangle);
}

const EditRect &EditScene::editBounds() const
{
    return editRect;
}

// Only the kinds after the player's can be added: a level has one player.
void EditScene::addSpriteAt(const QPointF &scenePosition)
{
    std::optional<SpriteParameter> parameter = adding->spriteAt(selectedKind, scenePosition);
    if (!parameter)
        return;
    // Snapped before the command is made, so that a redo adds the sprite at the snapped place and
    // does not depend on the grid's later state.
    snapToGrid(*parameter);
    edits.push(new AddSpriteCommand(*this, *parameter));
}

void EditScene::markSaved()
{
    // The present step becomes the clean one, against which undoStackChanged and cleanChanged
    // judge later edits.
    edits.setClean();
}

void EditScene::restoreAddCursor()
{
    adding->restoreCursor();
}

// A sprite of a selection of several shows them all.
void EditScene::showSprite(Sprite *sprite, const SpriteParameter &parameter)
{
    const QList<Sprite *> selection = selectedSprites();
    if (selection.size() > 1 && selection.contains(sprite))
        parameters->showSprites(selection);
    else
        parameters->showSprite(sprite, parameter);
}

// The companions keep their places relative to the pressed sprite, each inside the edges.
void EditScene::showMovedSprite(Sprite *sprite, const SpriteParameter &dragged)
{
    // The shift is measured after snapping, so the companions follow the place the pressed sprite
    // really takes. A sprite dragged from x 10 to 47 and snapped to 48 shifts them by 38, not 37.
    SpriteParameter parameter = dragged;
    if (snapping->grid().isOn()) {
        snapToGrid(parameter);
        sprite->setParameter(parameter);
    }
    QList<MoveSpriteCommand::Move> moves{{sprite, dragStart, parameter}};
    const double shiftX = parameter.x - dragStart.x;
    const double shiftY = parameter.y - dragStart.y;
    for (MoveSpriteCommand::Move &companion : dragCompanions) {
        if (!companion.sprite)
            continue;
        // Starting from the place before the drag, not from the present one, keeps several reports
        // of the same drag from adding up.
        SpriteParameter moved = companion.before;
        moved.x += shiftX;
        moved.y += shiftY;
        editRect.clamp(moved, level->getSpriteKindWidth(moved.shapeIndex),
                       level->getSpriteKindHeight(moved.shapeIndex));
        companion.after = moved;
        companion.sprite->setParameter(moved);
        moves.append(companion);
    }
    showSprite(sprite, parameter);
    // The number stays the same until the next press or a new run of nudges raises it, which marks
    // the moves that belong to one drag.
    edits.push(new MoveSpriteCommand(*this, moves, dragNumber));
}

// The sprite is returned outside the scene; the caller has to insert it. The two connected slots
// identify it with sender(), so they can't be reached through a lambda or a plain call without
// losing the sprite.
Sprite *EditScene::createSprite(const SpriteParameter &parameter)
{
    auto *sprite = new Sprite(level);
    sprite->setSelectable(true);
    sprite->setMovable(true);
    sprite->setParameter(parameter);
    connect(sprite, &Sprite::spriteSelected, this, &EditScene::spriteSelected);
    connect(sprite, &Sprite::spriteMoved, this, &EditScene::spriteMoved);
    return sprite;
}

// Undoes takeSprite when given the follower it returned. Of A, B and C with equal stacking values,
// taking B returns C, and inserting B before C restores A, B, C. Without a follower in this scene
// the sprite stays last among its equals.
void EditScene::insertSprite(Sprite *sprite, Sprite *follower)
{
    addItem(sprite);
    if (follower && follower->scene() == this)
        sprite->stackBefore(follower);
}

// The sprite above it of equal stacking value: the order among those is the order of
// insertion, which the level is written in.
Sprite *EditScene::takeSprite(Sprite *sprite)
{
    const QList<Sprite *> all = sprites();
    Sprite *follower = nullptr;
    for (qsizetype index = all.indexOf(sprite) + 1; index < all.size() && !follower; ++index) {
        if (all.at(index)->zValue() == sprite->zValue())
            follower = all.at(index);
    }
    if (parameters->shownSprite() == sprite)
        parameters->forgetSprite();
    removeItem(sprite);
    return follower;
}

// This and the setters after it push no command themselves. A change the user should be able to
// undo goes through the push functions further down.
void EditScene::setSpriteValues(Sprite *sprite, const SpriteParameter &parameter)
{
    parameters->setSpriteValues(sprite, parameter);
}

void EditScene::setSpriteValues(const QList<std::pair<Sprite *, SpriteParameter>> &values)
{
    parameters->setSpriteValues(values);
}

void EditScene::setLevelValues(const LevelData &values)
{
    parameters->setLevelValues(values);
}

void EditScene::setKindValues(int index, const SpriteKind &kind)
{
    parameters->setKindValues(index, kind);
}

void EditScene::appendKindCopy(int baseIndex)
{
    // The new kind's index doubles as the id of its button, which removeLastKind uses to find the
    // button again.
    const int index = level->addSpriteKindCopy(baseIndex);
    const QString name = level->getSpriteKindPixmapName(index);
    addSpriteBarAction(name, QStringLiteral("Add: %1").arg(name), index, false);
    if (bar)
        bar->resize(bar->sizeHint());
}

// The commands after the kind's are undone: no sprite is of that kind any more.
void EditScene::removeLastKind()
{
    // Index 0 is the player's kind, so the last remaining kind stays.
    const int index = kindCount() - 1;
    if (index < 1)
        return;
    // The mode is switched while the kind still exists; otherwise selectedKind would point past
    // the end of the shortened list.
    if (selectedKind == index && bar)
        bar->actionOf(selectAndMove)->trigger();
    level->data.kinds.removeLast();
    if (bar)
        bar->removeSpriteBarAction(index);
}

QUndoStack *EditScene::undoStack()
{
    return &edits;
}

QAction *EditScene::undoAction() const
{
    return undoButton;
}

QAction *EditScene::redoAction() const
{
    return redoButton;
}

ParameterWidget *EditScene::parameterTable() const
{
    return table;
}

SpriteBar *EditScene::spriteBar() const
{
    return bar;
}

int EditScene::getSelectedKind() const
{
    return selectedKind;
}

bool EditScene::isAddingMode() const
{
    return adding->isActive();
}

int EditScene::getParameterMode() const
{
    return parameters->mode();
}

Sprite *EditScene::getCurrentSprite() const
{
    return parameters->shownSprite();
}

QString EditScene::getAddCursorPixmapName() const
{
    return adding->cursorImage();
}

void EditScene::spriteBarClicked(int spriteIndex)
{
    selectedKind = spriteIndex;
    // The id that opens the dialog is compared first; of the others, a negative one means select
    // and move and the rest are kind indexes. A cancelled dialog returns early and leaves the
    // cursor as it is.
    if (spriteIndex == addNewKind) {
        if (!addKindFromDialog())
            return;
    } else if (spriteIndex < 0) {
        selectMoveMode();
    } else {
        selectKind(spriteIndex);
    }
    adding->showCursor();
}

void EditScene::selectMoveMode()
{
    adding->setActive(false);
    showSelection();
    // An empty image name stands for the open hand.
    adding->setCursorImage(QString());
}

void EditScene::selectKind(int index)
{
    // While adding is active editSelectionChanged returns early, so a selection change does not
    // replace the kind's values in the table.
    adding->setActive(true);
    const SpriteKind kind = level->getSpriteKindParameter(index);
    adding->setCursorImage(QString::fromLatin1(kind.pixmapName));
    parameters->showKind(index, kind);
}

// The new kind's button is checked and triggered, so the editor is then adding it.
bool EditScene::addKindFromDialog()
{
    const int base = askBaseKind();
    // One test catches a cancelled dialog, text that is no number and an index outside the kinds.
    if (!isKindIndex(base))
        return false;
    // The push has already made the copy when it returns, so the last index is the new kind's:
    // with 5 kinds before, the copy gets index 5.
    edits.push(new AddKindCommand(*this, base));
    const int index = kindCount() - 1;
    const QString name = level->getSpriteKindPixmapName(index);
    // The trigger leads back into spriteBarClicked with the new index while the call that opened
    // the dialog is still running, so selectedKind ends as the new kind.
    if (bar)
        bar->actionOf(index)->trigger();
    confirmNewKind();
    adding->setCursorImage(name);
    return true;
}

// The index typed in the dialog, or -1 when it was cancelled or is not a number.
int EditScene::askBaseKind() const
{
    SimpleDialogWidget dialog(view);
    dialog.setTexts(editorText("Add a new kind of sprite"),
                    editorText("A copy of an already sprite kind will be added.\n"
                               "Id of an already existing sprite kind :"));
    // The last kind is offered as the default: with 5 kinds the field starts with 4. The range of
    // what is typed is left to the caller, so 12 is returned as it is, while "4x" gives -1.
    dialog.setText(QString::number(kindCount() - 1));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    bool isNumber = false;
    const int base = dialog.text().toInt(&isNumber, 10);
    return isNumber ? base : -1;
}

void EditScene::confirmNewKind() const
{
    QMessageBox box(QMessageBox::Information, editorText("Add a new kind of sprite"),
                    editorText("We have added a copy of the asked sprite kind.\n"
                               "Please edit the parameters of this new sprite kind."),
                    QMessageBox::Ok, table);
    box.exec();
}

void EditScene::addSpriteToEditScene(SpriteParameter parameter)
{
    addItem(createSprite(parameter));
}

// A press on a sprite begins a drag; a sprite that was selected before the press carries
// the rest of the selection along.
void EditScene::spriteSelected(SpriteParameter parameter)
{
    auto *pressed = qobject_cast<Sprite *>(sender());
    // A new number separates this drag from the one before, even when the same sprite is pressed
    // again.
    ++dragNumber;
    dragStart = parameter;
    dragCompanions.clear();
    // The companions are cleared above in either case, so a press on an unselected sprite moves
    // that sprite alone.
    if (pressed && pressed->isSelected()) {
        const QList<Sprite *> selection = selectedSprites();
        for (Sprite *sprite : selection) {
            // Both places start equal; showMovedSprite fills in the second when the drag is
            // reported.
            if (sprite != pressed)
                dragCompanions.append({sprite, sprite->getParameter(), sprite->getParameter()});
        }
    }
    showSprite(pressed, parameter);
}

QList<Sprite *> EditScene::selectedSprites() const
{
    QList<Sprite *> result;
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all) {
        if (sprite->isSelected())
            result.append(sprite);
    }
    return result;
}

// The selection without the player, or else the sprite the table shows.
QList<Sprite *> EditScene::spritesToRemove() const
{
    QList<Sprite *> result;
    QList<Sprite *> candidates = selectedSprites();
    // The shown sprite steps in only for an empty selection. With just the player selected the
    // candidates are not empty, and the result is an empty list. copyableRecords uses the same
    // choice, so the player is not copied either.
    if (candidates.isEmpty() && parameters->shownSprite())
        candidates.append(parameters->shownSprite());
    for (Sprite *sprite : std::as_const(candidates)) {
        if (sprite->getShapeIndex() != 0)
            result.append(sprite);
    }
    return result;
}

Sprite *EditScene::spriteAt(const QPointF &scenePosition) const
{
    // Qt lists the items at a point from the topmost down, so the first sprite found is the one
    // the user sees there.
    const QList<QGraphicsItem *> under = items(scenePosition);
    for (QGraphicsItem *item : under) {
        if (auto *sprite = dynamic_cast<Sprite *>(item))
            return sprite;
    }
    return nullptr;
}

void EditScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A press with Ctrl or Shift on empty ground starts a band and does not reach the base class,
    // which keeps the present selection. On a sprite the same keys toggle it.
    const bool extending = event->modifiers() & selectionModifiers;
    if (extending && event->button() == Qt::LeftButton && !spriteAt(event->scenePos())) {
        startBand(event->scenePos());
        event->accept();
        return;
    }
    shiftAsControl(event);
    QGraphicsScene::mousePressEvent(event);
}

void EditScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (band) {
        // A drag up or to the left would give a negative size: from (100, 100) to (40, 60) the
        // normalized rectangle starts at (40, 60) and measures 60 by 40.
        band->setRect(QRectF(bandOrigin, event->scenePos()).normalized());
        event->accept();
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void EditScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (band) {
        band->setRect(QRectF(bandOrigin, event->scenePos()).normalized());
        selectBand();
        event->accept();
        return;
    }
    // The key is translated at the release as well as at the press, because Qt's default item
    // handling reads the modifiers in both.
    shiftAsControl(event);
    QGraphicsScene::mouseReleaseEvent(event);
}

void EditScene::startBand(const QPointF &scenePosition)
{
    bandOrigin = scenePosition;
    band = new QGraphicsRectItem(QRectF(scenePosition, scenePosition));
    // A pen of width 0 is cosmetic: the line stays one pixel wide at any zoom of the view.
    band->setPen(QPen(Qt::white, 0, Qt::DashLine));
    band->setZValue(bandZ);
    addItem(band);
}

void EditScene::selectBand()
{
    // The area is read before the band is deleted, and the pointer is reset because the mouse
    // handlers take a set one for a drag in progress.
    const QRectF area = band->rect();
    removeItem(band);
    delete band;
    band = nullptr;
    const QList<QGraphicsItem *> touched = items(area, Qt::IntersectsItemShape);
    for (QGraphicsItem *item : touched) {
        // Sprites are only added to the selection, and touching the band is enough; they need not
        // lie fully inside it.
        if (dynamic_cast<Sprite *>(item))
            item->setSelected(true);
    }
}

// The parameter tool asks for a change and the command carries it out when pushed. Both values are
// passed along so that the step can go either way. The stack owns the command from then on.
void EditScene::pushSpriteEdit(Sprite *sprite, const SpriteParameter &before,
                               const SpriteParameter &after)
{
    edits.push(new EditSpriteCommand(*this, sprite, before, after));
}

void EditScene::pushSpritesEdit(const QList<SpriteChange> &changes)
{
    edits.push(new EditSpritesCommand(*this, changes));
}

void EditScene::pushLevelEdit(const LevelData &before, const LevelData &after)
{
    edits.push(new EditLevelCommand(*this, before, after));
}

void EditScene::pushKindEdit(int index, const SpriteKind &before, const SpriteKind &after)
{
    edits.push(new EditKindCommand(*this, index, before, after));
}

void EditScene::spriteMoved(SpriteParameter parameter)
{
    showMovedSprite(qobject_cast<Sprite *>(sender()), parameter);
}

// The sprites of the kind keep their own values; only their image and its size change.
void EditScene::updateKindImage(int index, const SpriteKind &kind)
{
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all) {
        if (sprite->getShapeIndex() != index)
            continue;
        SpriteParameter parameter = sprite->getParameter();
        // The new image's size is used, since a sprite that just fitted may now stick out. With
        // the right edge at 300 and a width growing from 40 to 60, a sprite at x 260 goes back to
        // 240.
        editRect.clamp(parameter, kind.pixmapWidth, kind.pixmapHeight);
        sprite->setParameter(parameter);
    }
    const QString name = QString::fromLatin1(kind.pixmapName);
    updateSpriteBarIcon(name, index);
    adding->setCursorImage(name);
    adding->showCursor();
}

// Taken out of the scene at once, so that a save or a test right after never sees it.
void EditScene::removeCurrentSprite()
{
    // The list is taken once, before the first removal, because taking a selected sprite out
    // changes the selection it is made from.
    const QList<Sprite *> removed = spritesToRemove();
    if (removed.isEmpty())
        return;
    if (removed.size() == 1) {
        edits.push(new RemoveSpriteCommand(*this, removed.first()));
        return;
    }
    // The macro makes the removals a single step, so one undo brings all the sprites back.
    edits.beginMacro(editorText("remove sprites"));
    for (Sprite *sprite : removed)
        edits.push(new RemoveSpriteCommand(*this, sprite));
    edits.endMacro();
}

void EditScene::editSelectionChanged()
{
    // In adding mode the table belongs to the chosen kind, and outside edit mode there is no
    // selection to show.
    if (adding->isActive() || !view->isEditMode())
        return;
    showSelection();
}

// The table shows the selection. An empty one also forgets the current sprite, so that
// Delete never removes a sprite that is not selected.
void EditScene::showSelection()
{
    const QList<Sprite *> selection = selectedSprites();
    if (!selection.isEmpty()) {
        // The first sprite stands for the whole selection: showSprite finds it among several and
        // then shows them all.
        showSprite(selection.first(), selection.first()->getParameter());
        return;
    }
    parameters->forgetSprite();
    parameters->showLevelData();
}

void EditScene::discardSprites()
{
    // Removing a selected sprite signals a selection change, which would make the table show
    // sprites that are about to go.
    const QSignalBlocker blocker(this);
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all)
        discardSprite(sprite);
}

void EditScene::discardSprite(Sprite *sprite)
{
    removeItem(sprite);
    // Deletion waits for the event loop, so a sprite whose own event or signal led here is still
    // valid until that has finished.
    sprite->deleteLater();
}

int EditScene::kindCount() const
{
    return static_cast<int>(level->data.kinds.size());
}

bool EditScene::isKindIndex(int index) const
{
    return index >= 0 && index < kindCount();
}

ClipboardTool *EditScene::clipboardTool() const
{
    return clipboard;
}

QList<SpriteParameter> EditScene::copyableRecords() const
{
    QList<SpriteParameter> records;
    const QList<Sprite *> copied = spritesToRemove();
    // The records are copies of the values, so they remain usable after the sprites have been
    // removed.
    for (const Sprite *sprite : copied)
        records.append(sprite->getParameter());
    return records;
}

void EditScene::addSprites(const QList<SpriteParameter> &records, const QString &commandText)
{
    // The new sprites are found by comparing the scene before and after the commands, since the
    // commands do not hand them out. They alone end up selected, ready to be moved together.
    const QList<Sprite *> before = sprites();
    edits.beginMacro(commandText);
    for (const SpriteParameter &record : records)
        edits.push(new AddSpriteCommand(*this, record));
    edits.endMacro();
    clearSelection();
    const QList<Sprite *> after = sprites();
    for (Sprite *sprite : after) {
        if (!before.contains(sprite))
            sprite->setSelected(true);
    }
}

const SnapGrid &EditScene::snapGrid() const
{
    return snapping->grid();
}

QAction *EditScene::snapAction() const
{
    return snapping->toggle();
}

void EditScene::snapToGrid(SpriteParameter &parameter) const
{
    // With the grid off the parameter is left untouched, so callers need not ask first.
    if (!snapping->grid().isOn())
        return;
    snapping->grid().snap(parameter, level->getSpriteKindWidth(parameter.shapeIndex),
                          level->getSpriteKindHeight(parameter.shapeIndex), editRect);
}

// The view's background brush hides the scene's background, so the grid is drawn over
// the sprites.
void EditScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsScene::drawForeground(painter, rect);
    if (snapping->grid().isOn() && !testing)
        snapping->grid().draw(*painter, rect, editRect, view->backgroundBrush().color());
}

// The arrows reach the view's scrolling only when there is nothing to nudge.
bool EditScene::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::KeyPress && nudgeFromKey(event))
        return true;
    return QGraphicsScene::eventFilter(watched, event);
}

bool EditScene::nudgeFromKey(const QEvent *event)
{
    // The key is left to the view during a test, outside edit mode and while the view shows
    // another scene.
    if (testing || !view->isEditMode() || view->scene() != this)
        return false;
    // The cast holds because eventFilter has checked the event's type before calling.
    const auto *key = static_cast<const QKeyEvent *>(event);
    const std::optional<QPointF> offset = snapping->grid().nudge(key->key(), key->modifiers());
    if (!offset)
        return false;
    const QList<Sprite *> nudged = spritesToNudge();
    if (nudged.isEmpty())
        return false;
    nudgeSprites(nudged, *offset);
    return true;
}

// The selection, the player included, or else the sprite the table shows.
QList<Sprite *> EditScene::spritesToNudge() const
{
    QList<Sprite *> result = selectedSprites();
    if (result.isEmpty() && parameters->shownSprite())
        result.append(parameters->shownSprite());
    return result;
}

// Each sprite is kept inside the edges on its own; a nudge that moves none is no step.
void EditScene::nudgeSprites(const QList<Sprite *> &nudged, const QPointF &offset)
{
    QList<MoveSpriteCommand::Move> moves;
    bool moving = false;
    for (Sprite *sprite : nudged) {
        const SpriteParameter before = sprite->getParameter();
        SpriteParameter after = before;
        after.x += offset.x();
        after.y += offset.y();
        editRect.clamp(after, level->getSpriteKindWidth(after.shapeIndex),
                       level->getSpriteKindHeight(after.shapeIndex));
        // One moving sprite is enough for a step. With the left edge at -300, a nudge of -1 leaves
        // a sprite at -300 where it is, but one at -200 goes to -201 and the command records both.
        moving = moving || after.x != before.x || after.y != before.y;
        moves.append({sprite, before, after});
    }
    if (!moving)
        return;
    // Nudges share a number as long as the same sprites are moved and the stack's index is where
    // the last nudge left it. Another selection or a command in between starts a new run, with a
    // number from the drags' counter so that the two can't coincide.
    if (nudged != lastNudged || edits.index() != nudgeIndex)
        nudgeNumber = ++dragNumber;
    edits.push(new MoveSpriteCommand(*this, moves, nudgeNumber));
    lastNudged = nudged;
    // Read after the push, because the push itself can move the index.
    nudgeIndex = edits.index();
}
