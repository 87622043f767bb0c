#include "editor/editscene.h"

#include "editor/addspritetool.h"
#include "editor/parameteredittool.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "editor/spritebar.h"
#include "game/gamewidget.h"
#include "game/localimage.h"
#include "game/sprite.h"
#include "game/windowrect.h"
#include "level/level.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSignalMapper>
#include <QtGlobal>

namespace {

// The editor's texts belong to the game view's translation context.
QString translated(const char *text)
{
    return QCoreApplication::translate("GameWidget", text);
}

}

EditScene::EditScene(Level *level, GameWidget *view)
    : QGraphicsScene(windowRect, view), level(level), view(view),
      parameters(new ParameterEditTool(level, editRect, this)), table(parameters->table()),
      adding(std::make_unique<AddSpriteTool>(*level, editRect, *view))
{
    connect(this, &EditScene::sceneChanged, view, &GameWidget::sceneChanged);
    connect(this, &EditScene::backgroundColorChanged, view, &GameWidget::setBackgroundColor);
    connect(this, &QGraphicsScene::selectionChanged, this, &EditScene::editSelectionChanged);
    connect(parameters, &ParameterEditTool::edited, this, &EditScene::sceneChanged);
    connect(parameters, &ParameterEditTool::backgroundColorChanged, this,
            &EditScene::backgroundColorChanged);
    connect(parameters, &ParameterEditTool::levelLengthChanged, this, &EditScene::updateEditRect);
    connect(parameters, &ParameterEditTool::kindImageChanged, this, &EditScene::updateKindImage);
}

// The sprites go while this object is still whole: removing a selected sprite signals
// a selection change.
EditScene::~EditScene()
{
    disconnect(this, &QGraphicsScene::selectionChanged, this, &EditScene::editSelectionChanged);
    clear();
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

void EditScene::showSprites(bool returningFromTest)
{
    if (returningFromTest)
        endTest();
    else
        rebuildFromLevel();
    clearCurrentSprite();
}

void EditScene::rebuildFromLevel()
{
    discardSprites();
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
    parameters->forgetSprite();
    adding->setActive(false);
    if (bar)
        bar->hide();
    if (table)
        table->hide();
}

void EditScene::beginTest()
{
    adding->setActive(false);
    if (bar)
        bar->hide();
    if (table)
        table->setEnabled(false);
}

void EditScene::endTest()
{
    if (table)
        table->setEnabled(true);
    level->setInstancesFromItems(spriteRecords());
}

void EditScene::clearCurrentSprite()
{
    parameters->forgetSprite();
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
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        if (auto *sprite = dynamic_cast<Sprite *>(item))
            result.append(sprite);
    }
    return result;
}

void EditScene::buildSpriteToolBar()
{
    if (bar) {
        bar->hide();
        bar->deleteLater();
    }
    bar = new SpriteBar(view);
    bar->setObjectName(QStringLiteral("spriteBar"));
    connect(bar->mapper(), &QSignalMapper::mappedInt, this, &EditScene::spriteBarClicked);

    addSpriteBarAction(QStringLiteral(":/images/openhand.png"), translated("Select and Move"),
                       selectAndMove, true);
    for (int index = 0; index < kindCount(); ++index) {
        const SpriteKind &kind = level->data.kinds.at(index);
        const QString name = QString::fromLatin1(kind.pixmapName);
        const QString text = index == 0 ? translated("Player sprite")
                                        : translated("Add: %1").arg(name);
        addSpriteBarAction(name, text, kind.id, false);
    }
    addSpriteBarAction(QStringLiteral(":/images/add.png"),
                       translated("Add a new kind of sprite..."), addNewKind, false);
    bar->resize(bar->sizeHint());
}

void EditScene::addSpriteBarAction(const QString &iconName, const QString &text, int id,
                                   bool checked)
{
    if (bar)
        bar->addSpriteBarAction(iconImage(iconName, *level), text, id, checked);
}

void EditScene::updateSpriteBarIcon(const QString &pixmapName, int id)
{
    if (bar)
        bar->updateSpriteBarIcon(localImage(pixmapName, *level), id);
}

void EditScene::updateEditRect()
{
    editRect.left = windowRect.left();
    editRect.top = level->data.levelLength;
    editRect.right = windowRect.left() + windowRect.width();
    editRect.bottom = windowRect.top() + windowRect.height();
    const QRectF rectangle(editRect.left, editRect.top, editRect.right - editRect.left,
                           editRect.bottom - editRect.top);
    setSceneRect(rectangle);
    view->setSceneRect(rectangle);
}

const EditRect &EditScene::editBounds() const
{
    return editRect;
}

// Only the kinds after the player's can be added: a level has one player.
void EditScene::addSpriteAt(const QPointF &scenePosition)
{
    const std::optional<SpriteParameter> parameter = adding->spriteAt(selectedKind, scenePosition);
    if (!parameter)
        return;
    addSpriteToEditScene(*parameter);
    emit sceneChanged();
}

void EditScene::restoreAddCursor()
{
    adding->restoreCursor();
}

void EditScene::showSprite(Sprite *sprite, const SpriteParameter &parameter)
{
    parameters->showSprite(sprite, parameter);
}

void EditScene::showMovedSprite(Sprite *sprite, const SpriteParameter &parameter)
{
    showSprite(sprite, parameter);
    emit sceneChanged();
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
    parameters->showLevelData();
    adding->setCursorImage(QString());
}

void EditScene::selectKind(int index)
{
    adding->setActive(true);
    const SpriteKind kind = level->getSpriteKindParameter(index);
    adding->setCursorImage(QString::fromLatin1(kind.pixmapName));
    parameters->showKind(index, kind);
}

// The new kind's button is checked and triggered, so the editor is then adding it.
bool EditScene::addKindFromDialog()
{
    const int base = askBaseKind();
    if (!isKindIndex(base))
        return false;
    const int index = level->addSpriteKindCopy(base);
    const QString name = level->getSpriteKindPixmapName(index);
    addSpriteBarAction(name, QStringLiteral("Add: %1").arg(name), index, true);
    if (bar)
        bar->resize(bar->sizeHint());
    emit sceneChanged();
    confirmNewKind();
    adding->setCursorImage(name);
    return true;
}

// The index typed in the dialog, or -1 when it was cancelled or is not a number.
int EditScene::askBaseKind() const
{
    SimpleDialogWidget dialog(view);
    dialog.setTexts(translated("Add a new kind of sprite"),
                    translated("A copy of an already sprite kind will be added.\n"
                               "Id of an already existing sprite kind :"));
    dialog.setText(QString::number(kindCount() - 1));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    bool isNumber = false;
    const int base = dialog.text().toInt(&isNumber, 10);
    return isNumber ? base : -1;
}

void EditScene::confirmNewKind() const
{
    QMessageBox box(QMessageBox::Information, translated("Add a new kind of sprite"),
                    translated("We have added a copy of the asked sprite kind.\n"
                               "Please edit the parameters of this new sprite kind."),
                    QMessageBox::Ok, table);
    box.exec();
}

void EditScene::addSpriteToEditScene(SpriteParameter parameter)
{
    auto *sprite = new Sprite(level);
    sprite->setSelectable(true);
    sprite->setMovable(true);
    sprite->setParameter(parameter);
    connect(sprite, &Sprite::spriteSelected, this, &EditScene::spriteSelected);
    connect(sprite, &Sprite::spriteMoved, this, &EditScene::spriteMoved);
    addItem(sprite);
}

void EditScene::spriteSelected(SpriteParameter parameter)
{
    showSprite(qobject_cast<Sprite *>(sender()), parameter);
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
    Sprite *sprite = parameters->shownSprite();
    if (!sprite || sprite->getShapeIndex() == 0)
        return;
    parameters->forgetSprite();
    discardSprite(sprite);
    emit sceneChanged();
}

// An empty selection also forgets the current sprite, so that Delete never removes a
// sprite that is not selected.
void EditScene::editSelectionChanged()
{
    if (adding->isActive() || !view->isEditMode())
        return;
    if (!selectedItems().isEmpty())
        return;
    parameters->forgetSprite();
    parameters->showLevelData();
}

void EditScene::discardSprites()
{
    const QSignalBlocker blocker(this);
    const QList<Sprite *> all = sprites();
    for (Sprite *sprite : all)
        discardSprite(sprite);
}

void EditScene::discardSprite(Sprite *sprite)
{
    removeItem(sprite);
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
