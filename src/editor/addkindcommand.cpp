/*
 * Appends a copy of a kind on redo and removes the last kind on undo, relying on the stack's
 * reverse order.
 */
#include "editor/addkindcommand.h"

#include "editor/editscene.h"

#include <QCoreApplication>

AddKindCommand::AddKindCommand(EditScene &editScene, int base)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "add a kind of sprite")),
      scene(editScene), baseIndex(base)
{
}

void AddKindCommand::redo()
{
    scene.appendKindCopy(baseIndex);
}

void AddKindCommand::undo()
{
    scene.removeLastKind();
}
