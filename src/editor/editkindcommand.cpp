#include "editor/editkindcommand.h"

#include "editor/editscene.h"

#include <QCoreApplication>

EditKindCommand::EditKindCommand(EditScene &editScene, int kindIndex, const SpriteKind &from,
                                 const SpriteKind &to)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "change a kind's values")),
      scene(editScene), index(kindIndex), before(from), after(to)
{
}

void EditKindCommand::redo()
{
    scene.setKindValues(index, after);
}

void EditKindCommand::undo()
{
    scene.setKindValues(index, before);
}
