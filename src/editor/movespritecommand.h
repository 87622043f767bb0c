#ifndef TAVIK_MOVESPRITECOMMAND_H
#define TAVIK_MOVESPRITECOMMAND_H

#include "level/spriteparameter.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// Sprites dragged to other places: the pressed one and the selection it belonged to. The
// moves of one drag (one press) merge into one command: from where the press found the
// sprites to where the last move left them.
class MoveSpriteCommand : public QUndoCommand
{
public:
    struct Move {
        QPointer<Sprite> sprite;
        SpriteParameter before;
        SpriteParameter after;
    };

    MoveSpriteCommand(EditScene &scene, const QList<Move> &moves, int drag);

    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    EditScene &scene;
    QList<Move> moves;
    const int drag;
};

#endif
