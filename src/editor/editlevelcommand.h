#ifndef TAVIK_EDITLEVELCOMMAND_H
#define TAVIK_EDITLEVELCOMMAND_H

#include "level/leveldata.h"

#include <QUndoCommand>

class EditScene;

// A global value of the level typed into the parameter table.
class EditLevelCommand : public QUndoCommand
{
public:
    EditLevelCommand(EditScene &scene, const LevelData &before, const LevelData &after);

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    const LevelData before;
    const LevelData after;
};

#endif
