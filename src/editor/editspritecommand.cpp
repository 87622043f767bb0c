/*
 * Swaps one sprite between its values before and after an edit by handing the whole set to the
 * scene; once the sprite is deleted, both directions do nothing.
 */
#include "editor/editspritecommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

EditSpriteCommand::EditSpriteCommand(EditScene &editScene, Sprite *edited,
                                     const SpriteParameter &from, const SpriteParameter &to)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "change a sprite's values")),
      scene(editScene), sprite(edited), before(from), after(to)
{
}

void EditSpriteCommand::redo()
{
    if (sprite)
        scene.setSpriteValues(sprite, after);
}

void EditSpriteCommand::undo()
{
    if (sprite)
        scene.setSpriteValues(sprite, before);
}
