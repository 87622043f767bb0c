#ifndef TAVIK_ADDSPRITETOOL_H
#define TAVIK_ADDSPRITETOOL_H

#include "level/spriteparameter.h"

#include <QPointF>
#include <QString>

#include <optional>

class Level;
class QGraphicsView;
struct EditRect;

// The editor's adding mode: while it is active a press of the view adds a sprite of the
// chosen kind there, kept inside the edit rectangle, and the view's cursor shows the
// kind's image. The level, the rectangle and the view are not owned.
class AddSpriteTool
{
public:
    AddSpriteTool(const Level &level, const EditRect &bounds, QGraphicsView &view);

    bool isActive() const;
    void setActive(bool active);

    // The image the cursor shows; empty for the open hand.
    QString cursorImage() const;
    void setCursorImage(const QString &pixmapName);
    void showCursor() const;
    // After a release: the cursor the press may have changed is the image again.
    void restoreCursor() const;

    // The sprite a press at scenePosition adds: none for the player's kind (a level has
    // one player) or an index outside the kinds.
    std::optional<SpriteParameter> spriteAt(int kindIndex, const QPointF &scenePosition) const;

private:
    const Level &level;
    const EditRect &bounds;
    QGraphicsView &view;
    QString cursorName;
    bool active = false;
};

#endif
