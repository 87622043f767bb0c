/*
 * Turns a press on the edit view into the parameters of a new sprite and shows the chosen image as
 * the view's cursor. Setting the image or the active flag only stores it; the cursor changes when
 * showCursor() runs.
 */
#include "editor/addspritetool.h"

#include "editor/editrect.h"
#include "game/localimage.h"
#include "level/level.h"

#include <QCursor>
#include <QGraphicsView>

AddSpriteTool::AddSpriteTool(const Level &editedLevel, const EditRect &editBounds,
                             QGraphicsView &editView)
    : level(editedLevel), bounds(editBounds), view(editView)
{
}

bool AddSpriteTool::isActive() const
{
    return active;
}

void AddSpriteTool::setActive(bool isActive)
{
    active = isActive;
}

QString AddSpriteTool::cursorImage() const
{
    return cursorName;
}

void AddSpriteTool::setCursorImage(const QString &pixmapName)
{
    cursorName = pixmapName;
}

void AddSpriteTool::showCursor() const
{
    // A hot spot of -1, -1 is the pixmap's centre, matching spriteAt(), which centres the sprite
    // on the press.
    if (cursorName.isEmpty())
        view.viewport()->setCursor(Qt::OpenHandCursor);
    else
        view.viewport()->setCursor(QCursor(localImage(cursorName, level), -1, -1));
}

void AddSpriteTool::restoreCursor() const
{
    if (!cursorName.isEmpty())
        showCursor();
}

std::optional<SpriteParameter> AddSpriteTool::spriteAt(int kindIndex,
                                                       const QPointF &scenePosition) const
{
    if (kindIndex <= 0 || kindIndex >= static_cast<int>(level.data.kinds.size()))
        return std::nullopt;
    const SpriteKind kind = level.getSpriteKindParameter(kindIndex);
    SpriteParameter parameter = kind.defaults;
    // x and y are the top-left corner: a press at x = 100 with a 32 wide image gives 84.
    parameter.x = scenePosition.x() - kind.pixmapWidth / 2;
    parameter.y = scenePosition.y() - kind.pixmapHeight / 2;
    bounds.clamp(parameter, kind.pixmapWidth, kind.pixmapHeight);
    return parameter;
}
