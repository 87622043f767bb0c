/*
 * Creates its sprite on the first redo and moves that same object out of and into the scene
 * afterwards.
 */
#include "editor/addspritecommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

AddSpriteCommand::AddSpriteCommand(EditScene &editScene, const SpriteParameter &added)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "add a sprite")),
      scene(editScene), parameter(added)
{
}

// A sprite out of the scene is the command's own.
AddSpriteCommand::~AddSpriteCommand()
{
    // The QPointer is null once the sprite has been destroyed elsewhere, which prevents a second
    // delete.
    if (sprite && !sprite->scene())
        delete sprite.data();
}

void AddSpriteCommand::redo()
{
    if (!sprite)
        sprite = scene.createSprite(parameter);
    scene.insertSprite(sprite, nullptr);
}

void AddSpriteCommand::undo()
{
    scene.takeSprite(sprite);
}
