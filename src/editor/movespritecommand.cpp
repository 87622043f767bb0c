#include "editor/movespritecommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

namespace {

const int moveCommandId = 1;

}

MoveSpriteCommand::MoveSpriteCommand(EditScene &editScene, Sprite *moved,
                                     const SpriteParameter &from, const SpriteParameter &to,
                                     int dragNumber)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "move a sprite")),
      scene(editScene), sprite(moved), before(from), after(to), drag(dragNumber)
{
}

void MoveSpriteCommand::redo()
{
    if (sprite)
        scene.setSpriteValues(sprite, after);
}

void MoveSpriteCommand::undo()
{
    if (sprite)
        scene.setSpriteValues(sprite, before);
}

int MoveSpriteCommand::id() const
{
    return moveCommandId;
}

bool MoveSpriteCommand::mergeWith(const QUndoCommand *other)
{
    const auto *move = static_cast<const MoveSpriteCommand *>(other);
    if (move->drag != drag || move->sprite != sprite)
        return false;
    after = move->after;
    return true;
}
