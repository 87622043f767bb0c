#ifndef TAVIK_EDITKINDCOMMAND_H
#define TAVIK_EDITKINDCOMMAND_H

#include "level/spritekind.h"
#include "level/spriteparameter.h"

#include <QList>
#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// A default value of a sprite kind typed into the parameter table. A bigger image can
// push sprites of the kind back inside the edges: undoing puts them where they were.
class EditKindCommand : public QUndoCommand
{
public:
    EditKindCommand(EditScene &scene, int index, const SpriteKind &before,
                    const SpriteKind &after);

    void redo() override;
    void undo() override;

private:
    struct Place
    {
        QPointer<Sprite> sprite;
        SpriteParameter parameter;
    };

    QList<Place> placesOfTheKind() const;

    EditScene &scene;
    const int index;
    const SpriteKind before;
    const SpriteKind after;
    QList<Place> placesBefore;
};

#endif
