#ifndef TAVIK_EDITKINDCOMMAND_H
#define TAVIK_EDITKINDCOMMAND_H

#include "level/spritekind.h"

#include <QUndoCommand>

class EditScene;

// A default value of a sprite kind typed into the parameter table.
class EditKindCommand : public QUndoCommand
{
public:
    EditKindCommand(EditScene &scene, int index, const SpriteKind &before,
                    const SpriteKind &after);

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    const int index;
    const SpriteKind before;
    const SpriteKind after;
};

#endif
