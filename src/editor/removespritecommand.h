#ifndef TAVIK_REMOVESPRITECOMMAND_H
#define TAVIK_REMOVESPRITECOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class EditScene;
class Sprite;

// A sprite taken out of the edit scene. The command keeps it, and undone puts it back at
// its place in the stacking order, so that the level is written as it was.
class RemoveSpriteCommand : public QUndoCommand
{
public:
    RemoveSpriteCommand(EditScene &scene, Sprite *sprite);
    ~RemoveSpriteCommand() override;

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    QPointer<Sprite> sprite;
    // The sprite stacked right above it when it was taken, if any.
    QPointer<Sprite> follower;
};

#endif
