/*
 * Undoable removal of one sprite: redo takes it out of the scene and notes the neighbour that undo
 * needs to restore the stacking order.
 */
#include "editor/removespritecommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

RemoveSpriteCommand::RemoveSpriteCommand(EditScene &editScene, Sprite *removed)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "remove a sprite")),
      scene(editScene), sprite(removed)
{
}

// A sprite out of the scene is the command's own.
RemoveSpriteCommand::~RemoveSpriteCommand()
{
    // After an undo the scene holds the sprite again, so it must not be deleted here.
    if (sprite && !sprite->scene())
        delete sprite.data();
}

void RemoveSpriteCommand::redo()
{
    follower = scene.takeSprite(sprite);
}

void RemoveSpriteCommand::undo()
{
    scene.insertSprite(sprite, follower);
}
