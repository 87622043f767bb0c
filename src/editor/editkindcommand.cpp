/*
 * Switches a kind between two sets of values, and on undo also restores the parameters its sprites
 * had before.
 */
#include "editor/editkindcommand.h"

#include "editor/editscene.h"
#include "game/sprite.h"

#include <QCoreApplication>

EditKindCommand::EditKindCommand(EditScene &editScene, int kindIndex, const SpriteKind &from,
                                 const SpriteKind &to)
    : QUndoCommand(QCoreApplication::translate("GameWidget", "change a kind's values")),
      scene(editScene), index(kindIndex), before(from), after(to)
{
}

void EditKindCommand::redo()
{
    // Taken before the new values are applied, and again on each redo, so undo returns to the
    // latest state.
    placesBefore = placesOfTheKind();
    scene.setKindValues(index, after);
}

void EditKindCommand::undo()
{
    // The kind goes back first, so that the sprites' own parameters are set last and stand.
    scene.setKindValues(index, before);
    for (const Place &place : std::as_const(placesBefore)) {
        if (place.sprite && place.sprite->getParameter().toText() != place.parameter.toText())
            place.sprite->setParameter(place.parameter);
    }
}

QList<EditKindCommand::Place> EditKindCommand::placesOfTheKind() const
{
    QList<Place> places;
    const QList<Sprite *> all = scene.sprites();
    for (Sprite *sprite : all) {
        if (sprite->getShapeIndex() == index)
            places.append({sprite, sprite->getParameter()});
    }
    return places;
}
