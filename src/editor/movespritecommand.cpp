/*
 * Replays a drag of one or more sprites, and folds later moves of the same drag into the earlier
 * command so that they undo together.
 */
#include "editor/movespritecommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

namespace {

const int moveCommandId = 1;

}

MoveSpriteCommand::MoveSpriteCommand(EditScene &editScene, const QList<Move> &spriteMoves,
                                     int dragNumber)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "move a sprite")),
      scene(editScene), moves(spriteMoves), drag(dragNumber)
{
    if (moves.size() > 1)
        setText(QCoreApplication::translate("GameWidget", "move sprites"));
}

void MoveSpriteCommand::redo()
{
    for (const Move &move : std::as_const(moves)) {
        if (move.sprite)
            scene.setSpriteValues(move.sprite, move.after);
    }
}

void MoveSpriteCommand::undo()
{
    for (const Move &move : std::as_const(moves)) {
        if (move.sprite)
            scene.setSpriteValues(move.sprite, move.before);
    }
}

int MoveSpriteCommand::id() const
{
    return moveCommandId;
}

// The moves of one drag are of the same sprites.
bool MoveSpriteCommand::mergeWith(const QUndoCommand *other)
{
    // The cast relies on QUndoStack offering only commands with an equal id(), so no other command
    // class may return this one.
    const auto *later = static_cast<const MoveSpriteCommand *>(other);
    if (later->drag != drag || later->moves.size() != moves.size())
        return false;
    // Moves are paired by index, so both lists need the same order; each before stays, keeping the
    // start of the drag.
    for (qsizetype index = 0; index < moves.size(); ++index)
        moves[index].after = later->moves.at(index).after;
    return true;
}
