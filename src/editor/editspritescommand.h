#ifndef TAVIK_EDITSPRITESCOMMAND_H
#define TAVIK_EDITSPRITESCOMMAND_H

#include "editor/spritechange.h"

#include <QList>
#include <QUndoCommand>

class EditScene;

// A value typed into the parameter table for all the selected sprites at once.
class EditSpritesCommand : public QUndoCommand
{
public:
    EditSpritesCommand(EditScene &scene, const QList<SpriteChange> &changes);

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    const QList<SpriteChange> changes;
};

#endif
