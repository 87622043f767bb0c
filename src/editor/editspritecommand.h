/*
 * An undo step for one sprite: it keeps full copies of the values on either side of the edit, and
 * its QPointer turns null when the sprite is deleted.
 */
#ifndef TAVIK_EDITSPRITECOMMAND_H
#define TAVIK_EDITSPRITECOMMAND_H

#include "level/spriteparameter.h"

#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// A value of a sprite typed into the parameter table.
class EditSpriteCommand : public QUndoCommand
{
public:
    EditSpriteCommand(EditScene &scene, Sprite *sprite, const SpriteParameter &before,
                      const SpriteParameter &after);

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    QPointer<Sprite> sprite;
    const SpriteParameter before;
    const SpriteParameter after;
};

#endif
