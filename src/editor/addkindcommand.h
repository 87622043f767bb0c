#ifndef TAVIK_ADDKINDCOMMAND_H
#define TAVIK_ADDKINDCOMMAND_H

#include <QUndoCommand>

class EditScene;

// A copy of a kind added after the last one. The first redo makes the copy; undone, the
// last kind goes again.
class AddKindCommand : public QUndoCommand
{
public:
    AddKindCommand(EditScene &scene, int baseIndex);

    void redo() override;
    void undo() override;

private:
    EditScene &scene;
    const int baseIndex;
};

#endif
