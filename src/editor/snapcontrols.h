#ifndef TAVIK_SNAPCONTROLS_H
#define TAVIK_SNAPCONTROLS_H

#include "editor/snapgrid.h"

#include <QObject>

class QAction;
class QComboBox;
class QToolBar;

// The editor's snapping buttons: a checkable "Snap to grid" (G) and the grid's size. The
// toggle lives as long as this object; each tool bar the editor builds gets its own size
// box, showing the size chosen so far.
class SnapControls : public QObject
{
    Q_OBJECT

public:
    explicit SnapControls(QObject *parent);

    const SnapGrid &grid() const;
    QAction *toggle() const;
    void addTo(QToolBar &bar);

Q_SIGNALS:
    void gridChanged();

private:
    void setSnapping(bool on);
    void setStepFrom(QComboBox *box);

    SnapGrid snapGrid;
    QAction *const snapButton;
};

#endif
