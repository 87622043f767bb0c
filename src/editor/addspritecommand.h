#ifndef TAVIK_ADDSPRITECOMMAND_H
#define TAVIK_ADDSPRITECOMMAND_H

#include "level/spriteparameter.h"

#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// A sprite added to the edit scene. Undone, the sprite leaves the scene and the command
// keeps it, so that later commands of the stack still find the same sprite.
class AddSpriteCommand : public QUndoCommand
{
public:
    AddSpriteCommand(EditScene &scene, const SpriteParameter &parameter);
    ~AddSpriteCommand() override;

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    const SpriteParameter parameter;
    QPointer<Sprite> sprite;
};

#endif
