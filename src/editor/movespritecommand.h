#ifndef TAVIK_MOVESPRITECOMMAND_H
#define TAVIK_MOVESPRITECOMMAND_H

#include "level/spriteparameter.h"

#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// A sprite dragged to another place. The moves of one drag (one press) merge into one
// command: from where the press found the sprite to where the last move left it.
class MoveSpriteCommand : public QUndoCommand
{
public:
    MoveSpriteCommand(EditScene &scene, Sprite *sprite, const SpriteParameter &before,
                      const SpriteParameter &after, int drag);

    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    EditScene &scene;
    QPointer<Sprite> sprite;
    const SpriteParameter before;
    SpriteParameter after;
    const int drag;
};

#endif
