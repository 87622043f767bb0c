/*
 * Swaps two complete copies of the level's values: pushing the command runs redo(), which applies
 * the second, and undo() hands back the first.
 */
#include "editor/editlevelcommand.h"

#include "editor/editscene.h"

#include <QCoreApplication>

EditLevelCommand::EditLevelCommand(EditScene &editScene, const LevelData &from,
                                   const LevelData &to)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "change the level's values")),
      scene(editScene), before(from), after(to)
{
}

void EditLevelCommand::redo()
{
    scene.setLevelValues(after);
}

void EditLevelCommand::undo()
{
    scene.setLevelValues(before);
}
