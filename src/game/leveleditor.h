#ifndef TAVIK_LEVELEDITOR_H
#define TAVIK_LEVELEDITOR_H

#include "level/spriteparameter.h"

#include <QList>
#include <QPointF>

class QGraphicsScene;
class QWidget;

// What the game view asks of the level editor it shows in edit mode. The editor is built
// on the game, so the view knows it only through this; the view owns it once given it.
class LevelEditor
{
public:
    virtual ~LevelEditor() = default;

    virtual QGraphicsScene *scene() = 0;
    // The table shown beside the view; the main window puts it into its layout.
    virtual QWidget *parameterPanel() const = 0;

    // Entering edit mode: the tools for the level as it is now...
    virtual void prepareTools() = 0;
    // ...then the sprites: the level's instances, or after a test game the sprites as
    // they were before it.
    virtual void showSprites(bool returningFromTest) = 0;
    virtual void showTools() = 0;
    // Removes every sprite and hides the tools.
    virtual void close() = 0;
    virtual void beginTest() = 0;
    // The level's instances become the sprites again, unshifted.
    virtual void endTest() = 0;

    // The records of the sprites, in the scene's stacking order.
    virtual QList<SpriteParameter> spriteRecords() const = 0;

    // In adding mode a press of the view adds a sprite, and a release restores the
    // adding cursor.
    virtual bool isAddingMode() const = 0;
    virtual void addSpriteAt(const QPointF &scenePosition) = 0;
    virtual void restoreAddCursor() = 0;
    virtual void removeCurrentSprite() = 0;
    // The level as edited now is the saved one.
    virtual void markSaved() = 0;
};

#endif
