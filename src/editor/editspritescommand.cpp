/*
 * Applies an edit of several sprites as one undo step. Each direction pairs every non-null sprite
 * with its later or earlier values and passes them to the scene in a single call.
 */
#include "editor/editspritescommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

#include <utility>

EditSpritesCommand::EditSpritesCommand(EditScene &editScene, const QList<SpriteChange> &edits)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "change %1 sprites' values")
                       .arg(edits.size())),
      scene(editScene), changes(edits)
{
}

void EditSpritesCommand::redo()
{
    QList<std::pair<Sprite *, SpriteParameter>> values;
    for (const SpriteChange &change : changes) {
        if (change.sprite)
            values.append({change.sprite, change.after});
    }
    // This call is made even when the list came out empty.
    scene.setSpriteValues(values);
}

void EditSpritesCommand::undo()
{
    QList<std::pair<Sprite *, SpriteParameter>> values;
    for (const SpriteChange &change : changes) {
        if (change.sprite)
            values.append({change.sprite, change.before});
    }
    scene.setSpriteValues(values);
}
